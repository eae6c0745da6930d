// Shared test fixture: writes worksheets into a private temporary folder and reads them through
// the exports, keeping every out-parameter of one read call together.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "biff2_writer.h"
#include "scratch_folder.h"
#include "sheetra/sheetra.h"

namespace sheetra_test {

// Out-parameters of one read call, pre-set to values no read writes, so that the test sees
// which ones the call wrote.
struct ReadOutcome {
    // A fixed address that is only compared and never dereferenced; a read that sets a pointer
    // out-parameter replaces it, so equality with kUnwritten shows the pointer was left alone.
    static inline double *const kUnwritten = reinterpret_cast<double *>(uintptr_t{0x5eed});
    int32_t result = -1;
    double *a = kUnwritten, *b = kUnwritten, *x = kUnwritten;
    // Negative presets keep an untouched count apart from a written 0, which failing reads are
    // expected to report.
    int32_t rows = -7, parameters = -7, environment = -7, history = -7;
};

// Compares doubles by bit pattern through memcpy, so -0.0 differs from 0.0 and a NaN payload can
// be checked, where == would fail on them.
inline uint64_t bits_of(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

class SheetraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
    }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    // Both overloads return the full path for read_abx; with the default name each save overwrites
    // the previous sheet.xls.
    std::string save(const Biff2Writer &w, const std::string &name = "sheet.xls") const
    {
        w.save(path(name));
        return path(name);
    }
    std::string save(const std::vector<uint8_t> &bytes, const std::string &name = "sheet.xls") const
    {
        save_bytes(path(name), bytes);
        return path(name);
    }

    static ReadOutcome read_abx(const std::string &file)
    {
        ReadOutcome o;
        // Passing the outcome's own field addresses means any field the call does not write keeps
        // its preset.
        o.result = Read_NMR_XLS_ABX(file.c_str(), &o.a, &o.b, &o.x, &o.rows, &o.parameters, &o.environment,
                                    &o.history);
        return o;
    }
    static ReadOutcome read_ab(const std::string &file)
    {
        ReadOutcome o;
        // Passes no x out-parameter, so o.x stays kUnwritten.
        o.result = Read_NMR_XLS(file.c_str(), &o.a, &o.b, &o.rows, &o.parameters, &o.environment, &o.history);
        return o;
    }

    static std::string parameter_name(int32_t i) { return texts(i, Get_NMR_XLS_Par).first; }
    static std::string parameter_value(int32_t i) { return texts(i, Get_NMR_XLS_Par).second; }
    static std::string environment_name(int32_t i) { return texts(i, Get_NMR_XLS_Env).first; }
    static std::string environment_value(int32_t i) { return texts(i, Get_NMR_XLS_Env).second; }
    static std::string history(int32_t i)
    {
        char buffer[SHEETRA_TEXT_BUFFER];
        // Prefilling with 'Z' exposes a missing terminator: strnlen stops at the buffer size, so
        // such a text comes back as the whole buffer instead of a read past it.
        std::memset(buffer, 'Z', sizeof buffer);
        Get_NMR_XLS_Hist(i, buffer);
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }

private:
    static std::pair<std::string, std::string> texts(int32_t i, void (*get)(int32_t, char *, char *))
    {
        char name[SHEETRA_TEXT_BUFFER], value[SHEETRA_TEXT_BUFFER];
        std::memset(name, 'Z', sizeof name);
        std::memset(value, 'Z', sizeof value);
        get(i, name, value);
        return {std::string(name, strnlen(name, sizeof name)),
                std::string(value, strnlen(value, sizeof value))};
    }

    ScratchFolder scratch_;
    // Members initialize in declaration order, so scratch_ must stay declared before dir_.
    const std::string dir_ = scratch_.path().string();
};

}  // namespace sheetra_test
