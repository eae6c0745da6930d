// The settings file beside the program: defaults, integers, booleans, renamed status bits and
// channels, saving that keeps everything else the user wrote, and the program's answer to a
// settings file that cannot be written.
#include "fake_spectrometer.h"
#include "write_faults.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vigilo::TForm1;
namespace fs = std::filesystem;

// The faults the program meets when it saves its settings at the end of a run.
// A read-only file and a pipe are not faults of the disk: the program leaves them alone on purpose.
enum class WriteFault { None, ReadOnlyFolder, FullDisk, SizeLimit, NameIsAFolder, ReadOnlyFile, Pipe };
// Lets WriteFault be a QTest data column that QFETCH can read.
Q_DECLARE_METATYPE(WriteFault)

class SettingsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString settings() const { return dir_.filePath("Vigilo.ini"); }

    void Write(const QByteArray &text)
    {
        QFile file(settings());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Gives "<missing>" when the file cannot be opened, so a comparison fails with something
    // readable.
    QByteArray Read()
    {
        QFile file(settings());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    // Runs before every test function, so each one begins with the fake device's default replies
    // and no settings file.
    void init()
    {
        FakeSpectrometer::Reset();
        QFile::remove(settings());
    }

    // With no file, the defaults are a place of 600, 100, a size of 500 x 400 and a range of 5
    // that also sets Extent.XMax. Every channel, heater and magnet box is unchecked, and the
    // status bits keep their built-in labels.
    void defaultsWithoutAFile()
    {
        auto form = NewForm(settings());
        QCOMPARE(form->pos(), QPoint(600, 100));
        QCOMPARE(form->size(), QSize(500, 400));
        QCOMPARE(form->SpinEdit1->value(), 5);
        QCOMPARE(form->Extent.XMax, 5.0);
        for (QCheckBox *box : form->ADCCheckBoxes) QVERIFY(!box->isChecked());
        QVERIFY(!form->CheckBox9->isChecked());
        QVERIFY(!form->CheckBox10->isChecked());
        QCOMPARE(form->StaticText2->text(), QString("RF AMP"));
        QCOMPARE(form->StaticText5->text(), QString("Fault"));
        QCOMPARE(form->StaticText7->text(), QString("DC Power"));
        QCOMPARE(form->StaticText9->text(), QString("Mismatch"));
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("range");
        QTest::newRow("values")
            << QByteArray("[Layout]\nLeft=10\nTop=20\nWidth=640\nHeight=480\n[Options]\nTime=30\n")
            << QRect(10, 20, 640, 480) << 30;
        // Section and key names match regardless of case, and blanks around keys and values are
        // ignored. Keys that are absent keep their defaults, hence Top 100 and the 500 x 400 size.
        QTest::newRow("spaces and case")
            << QByteArray("[layout]\n  LEFT = -5 \n[OPTIONS]\ntime= 7\n") << QRect(-5, 100, 500, 400) << 7;
        // A value must be a whole integer and nothing else: "12x" and "1e3" are not read as 12 or
        // 1, and an empty value is rejected too. Each rejected key keeps its default.
        QTest::newRow("not numbers")
            << QByteArray("[Layout]\nLeft=abc\nTop=12x\nWidth=\nHeight=1e3\n[Options]\nTime=abc\n")
            << QRect(600, 100, 500, 400) << 5;
        // A value beyond the int range is rejected outright, not wrapped or cut to the limit.
        QTest::newRow("too large for an integer")
            << QByteArray("[Layout]\nLeft=99999999999\n") << QRect(600, 100, 500, 400) << 5;
        // The range is held to 2 through 360, so 1000 gives 360 and 1 gives 2.
        QTest::newRow("range above 360")
            << QByteArray("[Options]\nTime=1000\n") << QRect(600, 100, 500, 400) << 360;
        QTest::newRow("range below 2") << QByteArray("[Options]\nTime=1\n") << QRect(600, 100, 500, 400) << 2;
        // A saved size smaller than 480 x 320 is raised to that size.
        QTest::newRow("below the smallest size")
            << QByteArray("[Layout]\nWidth=100\nHeight=100\n") << QRect(600, 100, 480, 320) << 5;
        // A UTF-8 byte-order mark before the first section and CRLF line endings are accepted.
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Layout]\r\nLeft=10\r\n[Options]\r\nTime=30\r\n")
            << QRect(10, 100, 500, 400) << 30;
        // Beyond what the screens show: held to the desktop, with 100 pixels of the window on it.
        const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
        QVERIFY(desktop.width() >= 580 && desktop.height() >= 420);  // the defaults fit
        // The size is cut to the desktop's available size, while the default place of 600, 100
        // stays because enough of the window remains on the desktop.
        QTest::newRow("larger than the desktop")
            << QByteArray("[Layout]\nWidth=2147483647\nHeight=2147483647\n")
            << QRect(600, 100, desktop.width(), desktop.height()) << 5;
        // The largest Left gives right edge + 1 - 100, leaving 100 pixels of the window on the
        // desktop, and the smallest Top gives the desktop's top.
        QTest::newRow("right of and above the desktop")
            << QByteArray("[Layout]\nLeft=2147483647\nTop=-2147483648\n")
            << QRect(desktop.right() + 1 - 100, desktop.top(), 500, 400) << 5;
        // The smallest Left gives left edge - 500 + 100, so 100 of the window's 500 pixels show,
        // and the largest Top gives bottom edge + 1 - 100.
        QTest::newRow("left of and below the desktop")
            << QByteArray("[Layout]\nLeft=-2147483648\nTop=2147483647\n")
            << QRect(desktop.left() - 500 + 100, desktop.bottom() + 1 - 100, 500, 400) << 5;
    }
    void integers()
    {
        QFETCH(QByteArray, file);
        QFETCH(QRect, geometry);
        QFETCH(int, range);
        Write(file);
        auto form = NewForm(settings());
        QCOMPARE(QRect(form->pos(), form->size()), geometry);
        QCOMPARE(form->SpinEdit1->value(), range);
        // The spin box's value and the plot's horizontal extent must agree after loading.
        QCOMPARE(form->Extent.XMax, double(range));
    }

    // A box is checked only when its value reads as a non-zero integer ("10", or "1" after
    // blanks); words such as yes or true, and an empty value, leave it unchecked.
    void booleans_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("10") << QByteArray("10") << true;
        QTest::newRow("blank then 1") << QByteArray("  1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void booleans()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, checked);
        // ADC1, ADC8, Heater and Magnet set CheckBox1, CheckBox8, CheckBox9 and CheckBox10; ADC2
        // is left out to show that an absent key stays unchecked.
        Write("[Options]\nADC1=" + value + "\nADC8=" + value + "\nHeater=" + value + "\nMagnet=" + value +
              "\n");
        auto form = NewForm(settings());
        QCOMPARE(form->CheckBox1->isChecked(), checked);
        QCOMPARE(form->CheckBox8->isChecked(), checked);
        QCOMPARE(form->CheckBox9->isChecked(), checked);
        QCOMPARE(form->CheckBox10->isChecked(), checked);
        QVERIFY(!form->CheckBox2->isChecked());
    }

    // An entry is label|off-text|on-text. The five-character "abc||" is accepted while the
    // four-character "ab||" is not, an entry with fewer than two bars is refused, anything after
    // the second bar belongs to the on-text, and the on-text is cut to 1024 characters.
    void splitStatusEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        QTest::newRow("defaults of bit 4") << "Fault|NO|YES" << true << "Fault"
                                           << "NO"
                                           << "YES";
        QTest::newRow("empty texts") << "abc||" << true << "abc"
                                     << ""
                                     << "";
        QTest::newRow("4 characters") << "ab||" << false << ""
                                      << ""
                                      << "";
        QTest::newRow("one bar") << "Fault|YES" << false << ""
                                 << ""
                                 << "";
        QTest::newRow("no bar") << "Fault" << false << ""
                                << ""
                                << "";
        QTest::newRow("fourth part") << "Fault|NO|YES|X" << true << "Fault"
                                     << "NO"
                                     << "YES|X";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << "";
        QTest::newRow("long on-text") << "a|b|" + QString(1100, 'x') << true << "a"
                                      << "b" << QString(1024, 'x');
    }
    void splitStatusEntry()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, label);
        QFETCH(QString, off);
        QFETCH(QString, on);
        // The outputs start as "kept" and are compared only when the entry is accepted.
        QString gotLabel = "kept", gotOff = "kept", gotOn = "kept";
        QCOMPARE(TForm1::SplitStatusEntry(text, gotLabel, gotOff, gotOn), accepted);
        if (accepted) {
            QCOMPARE(gotLabel, label);
            QCOMPARE(gotOff, off);
            QCOMPARE(gotOn, on);
        }
    }

    void statusEntriesRenameTheirBits()
    {
        // PORTC keys 2, 3, 4 and 5 rename the labels StaticText9, StaticText2, StaticText5 and
        // StaticText7; entry 4, "ab||", is refused.
        Write("[PORTC]\n2=Match|ok|bad\n3=Amp|on|off\n4=ab||\n5=Supply|lost|\n");
        auto form = NewForm(settings());
        QCOMPARE(form->StaticText9->text(), QString("Match"));
        QCOMPARE(form->StaticText2->text(), QString("Amp"));
        QCOMPARE(form->StaticText5->text(), QString("Fault"));  // not accepted: defaults stay
        QCOMPARE(form->StaticText7->text(), QString("Supply"));
        // 0x3C sets bits 2 through 5 of status byte 9, so all four value labels show their
        // on-texts; 0x00 below shows the off-texts.
        FakeSpectrometer::reply[9] = 0x3C;
        // Called directly so the labels are updated from the fake reply without waiting for the
        // timer.
        form->Timer1Timer();
        QCOMPARE(form->StaticText8->text(), QString(" bad"));
        QCOMPARE(form->StaticText3->text(), QString(" off"));
        // Bit 4 kept its default texts NO and YES because its entry was refused.
        QCOMPARE(form->StaticText4->text(), QString(" YES"));
        QCOMPARE(form->StaticText6->text(), QString(" "));  // an empty on-text shows the space
        FakeSpectrometer::reply[9] = 0x00;
        form->Timer1Timer();
        QCOMPARE(form->StaticText8->text(), QString(" ok"));
        QCOMPARE(form->StaticText3->text(), QString(" on"));
        QCOMPARE(form->StaticText4->text(), QString(" NO"));
        QCOMPARE(form->StaticText6->text(), QString(" lost"));
    }

    void channelCaptions()
    {
        // ADC key n captions CheckBox n + 1; an empty value such as 5= and a missing key leave the
        // caption "ADC n".
        Write("[ADC]\n0=Forward\n3=Probe\n5=\n");
        auto form = NewForm(settings());
        QCOMPARE(form->CheckBox1->text(), QString("Forward"));
        QCOMPARE(form->CheckBox4->text(), QString("Probe"));
        QCOMPARE(form->CheckBox6->text(), QString("ADC 5"));
        QCOMPARE(form->CheckBox8->text(), QString("ADC 7"));
    }

    // Saving rewrites only the values of the program's own keys and leaves the comments, blank
    // lines, unknown keys, other sections, key spelling and spacing, and CRLF endings as they
    // were.
    void savingKeepsTheUsersEntries()
    {
        const QByteArray before = "; Vigilo settings, edited by hand\r\n"
                                  "[PORTC]\r\n"
                                  "3=RF AMP|UP|DOWN\r\n"
                                  "\r\n"
                                  "[Layout]\r\n"
                                  "Left = 1\r\n"
                                  "Colour=blue, green\r\n"
                                  "Height=2\r\n"
                                  "; keep this note\r\n"
                                  "\r\n"
                                  "[ADC]\r\n"
                                  "3=Probe\r\n"
                                  "[Options]\r\n"
                                  "time=3\r\n"
                                  "ADC2=yes\r\n"
                                  "Extra=1,2,3\r\n";
        Write(before);
        {
            auto form = NewForm(settings());
            form->move(40, 50);
            form->resize(700, 450);
            form->SpinEdit1->setValue(12);
            form->CheckBox2->setChecked(true);
            form->CheckBox10->setChecked(true);
        }  // closing the window saves
        // Missing Layout keys (Top, Width) go right after the section's last key, ahead of its
        // trailing comment and blank line, and missing Options keys are appended after Extra. The
        // value yes becomes 1, and time keeps its lower case.
        const QByteArray after = "; Vigilo settings, edited by hand\r\n"
                                 "[PORTC]\r\n"
                                 "3=RF AMP|UP|DOWN\r\n"
                                 "\r\n"
                                 "[Layout]\r\n"
                                 "Left = 40\r\n"
                                 "Colour=blue, green\r\n"
                                 "Height=450\r\n"
                                 "Top=50\r\n"
                                 "Width=700\r\n"
                                 "; keep this note\r\n"
                                 "\r\n"
                                 "[ADC]\r\n"
                                 "3=Probe\r\n"
                                 "[Options]\r\n"
                                 "time=12\r\n"
                                 "ADC2=1\r\n"
                                 "Extra=1,2,3\r\n"
                                 "ADC1=0\r\n"
                                 "ADC3=0\r\n"
                                 "ADC4=0\r\n"
                                 "ADC5=0\r\n"
                                 "ADC6=0\r\n"
                                 "ADC7=0\r\n"
                                 "ADC8=0\r\n"
                                 "Heater=0\r\n"
                                 "Magnet=1\r\n";
        QCOMPARE(Read(), after);

        // The saved file brings the window back as it was.
        auto form = NewForm(settings());
        // A second form reads the saved file back and must find the same window.
        QCOMPARE(QRect(form->pos(), form->size()), QRect(40, 50, 700, 450));
        QCOMPARE(form->SpinEdit1->value(), 12);
        QVERIFY(form->CheckBox2->isChecked());
        QVERIFY(form->CheckBox10->isChecked());
        QCOMPARE(form->CheckBox4->text(), QString("Probe"));
    }

    void aPlaceNoScreenShowsIsNeverSaved()
    {
        const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
        // The oversized width is held to the desktop when the file is read.
        Write("[Layout]\nWidth=2147483647\n");
        {
            auto form = NewForm(settings());
            // The save holds the place to the desktop just as loading does: far to the right
            // becomes right edge + 1 - 100, and far above becomes the desktop's top.
            form->move(desktop.right() + 5000, desktop.top() - 5000);  // moved away while running
        }
        // The Layout keys missing from the file are appended after Width, and a blank line then a
        // new Options section with every option follows. The whole file uses LF, as the user's
        // file did.
        QCOMPARE(Read(), QString("[Layout]\nWidth=%1\nLeft=%2\nTop=%3\nHeight=400\n")
                                 .arg(desktop.width())
                                 .arg(desktop.right() + 1 - 100)
                                 .arg(desktop.top())
                                 .toLatin1() +
                             "\n[Options]\nTime=5\nADC1=0\nADC2=0\nADC3=0\nADC4=0\nADC5=0\n"
                             "ADC6=0\nADC7=0\nADC8=0\nHeater=0\nMagnet=0\n");
    }

    void savingWithoutAFileWritesLayoutAndOptions()
    {
        NewForm(settings()).reset();
        // With no file at all, both sections are written with LF endings and a blank line between
        // them.
        QCOMPARE(Read(), QByteArray("[Layout]\nLeft=600\nTop=100\nWidth=500\nHeight=400\n\n"
                                    "[Options]\nTime=5\nADC1=0\nADC2=0\nADC3=0\nADC4=0\nADC5=0\n"
                                    "ADC6=0\nADC7=0\nADC8=0\nHeater=0\nMagnet=0\n"));
    }

    // The program itself, copied into a folder of its own (the settings file lies beside it), runs
    // offscreen and quits at once; closing saves the settings, against each fault.
    void writeFaults_data()
    {
        QTest::addColumn<WriteFault>("fault");
        QTest::addColumn<QString>("reason");  // after "Vigilo: settings not saved to <path>: "
        // A run without a fault writes nothing to standard error.
        QTest::newRow("no fault") << WriteFault::None << QString();
        QTest::newRow("folder without write permission") << WriteFault::ReadOnlyFolder << "Permission denied";
        QTest::newRow("full disk") << WriteFault::FullDisk << "No space left on device";
        QTest::newRow("file-size limit") << WriteFault::SizeLimit << "File too large";
        // A folder, a read-only file and a pipe are refused before any write, so their reasons are
        // the program's own words rather than system error texts.
        QTest::newRow("name is a folder")
            << WriteFault::NameIsAFolder << "the file could not be read, so it is left as it is";
        QTest::newRow("read-only file")
            << WriteFault::ReadOnlyFile << "the file is read-only, so it is left as it is";
        QTest::newRow("pipe") << WriteFault::Pipe << "the file could not be read, so it is left as it is";
    }
    void writeFaults()
    {
        QFETCH(WriteFault, fault);
        QFETCH(QString, reason);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const fs::path folder = base.filePath("program").toStdString();
        // The program is copied into this folder, so the settings file it saves lies here too.
        fs::create_directory(folder);
        fs::create_directory(base.filePath("runtime").toStdString());
        // Qt warns on standard error when XDG_RUNTIME_DIR lacks owner-only permissions, and such a
        // warning would spoil the exact comparisons of the child's errors.
        fs::permissions(base.filePath("runtime").toStdString(), fs::perms::owner_all);

        std::optional<write_faults::TinyDisk> disk;
        if (fault == WriteFault::FullDisk) {
            // The small disk is mounted at the program's folder with room for the copied program
            // plus 64 KiB; the test is skipped where no such disk can be mounted.
            disk.emplace(folder, fs::file_size(VIGILO_PROGRAM) + 64 * 1024);
            if (!disk->mounted()) QSKIP(("no full disk: " + disk->error()).c_str());
        }
        if (fault == WriteFault::ReadOnlyFolder) {
            std::string why;
            // Skipped where a folder without write permission cannot keep the program from
            // writing.
            if (!write_faults::permission_denial_works(&why))
                QSKIP(("no folder without write permission: " + why).c_str());
        }
        const fs::path program = folder / "Vigilo";
        fs::copy_file(VIGILO_PROGRAM, program);
        const fs::path settings = folder / "Vigilo.ini";
        const std::string earlier = "; earlier settings\n[Layout]\nLeft=7\n";  // a save adds keys
        std::ofstream(settings, std::ios::binary) << earlier;

        std::optional<write_faults::ReadOnlyFolder> readOnly;
        // Each fault is set up after the program and the earlier settings are in place, so the
        // fault meets only the save at the end of the run.
        switch (fault) {
        case WriteFault::None: break;
        case WriteFault::ReadOnlyFolder: readOnly.emplace(folder); break;
        // Filling the disk after the copy leaves no room for the save.
        case WriteFault::FullDisk: QVERIFY(disk->fill() > 0); break;
        case WriteFault::SizeLimit: break;
        case WriteFault::NameIsAFolder:
            fs::remove(settings);
            fs::create_directories(settings / "kept");
            break;
        case WriteFault::ReadOnlyFile:
            fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
        case WriteFault::Pipe:
            fs::remove(settings);
            QCOMPARE(::mkfifo(settings.c_str(), 0644), 0);  // the program would wait at it for a writer
            break;
        }
        // The folder's entries before the run, compared afterwards to show the save left no new
        // file in the folder.
        const auto before = write_faults::folder_entries(folder);

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", base.filePath("runtime"));
        run.setProcessEnvironment(environment);
        // The modifier runs in the child before the program starts. A 16-byte file-size limit
        // makes writing the settings text fail, and exit code 125 marks a child that could not
        // give up the permission override.
        run.setChildProcessModifier([fault] {
            if (fault == WriteFault::SizeLimit)
                write_faults::limit_file_size(16);  // the settings text is longer
            if (fault == WriteFault::ReadOnlyFolder && !write_faults::give_up_permission_override())
                ::_exit(125);
        });
        run.start(QString::fromStdString(program.string()), {"--grab", "/dev/null", "--grab-after", "0"});
        // A pipe left with no writer could block the program; the 60-second wait turns that into a
        // failure instead of a hang.
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() != 125, "the run could not give up root's permission override");
        // Everything the child wrote to standard error, compared as a whole below.
        const QString errors = QString::fromUtf8(run.readAllStandardError());

        if (fault == WriteFault::None) {
            QCOMPARE(errors, QString());
            QCOMPARE(run.exitCode(), 0);
            const std::string saved = write_faults::read_file(settings);
            // rfind at position 0 checks that the saved text begins with the earlier lines
            // unchanged.
            QVERIFY(saved.rfind(earlier, 0) == 0);  // the user's lines kept, the new keys added
            QVERIFY(saved.find("Magnet=0") != std::string::npos);
            QCOMPARE(write_faults::folder_entries(folder), before);
            return;
        }
        // A failed save prints exactly one line naming the file and the reason, and the run ends
        // with exit code 1.
        QCOMPARE(errors, "Vigilo: settings not saved to " + QString::fromStdString(settings.string()) + ": " +
                             reason + "\n");
        QCOMPARE(run.exitCode(), 1);
        // The failed save leaves the target as it was: the folder still holds only "kept", the
        // pipe is still a pipe, and a regular file still holds the earlier text.
        if (fault == WriteFault::NameIsAFolder)
            QCOMPARE(write_faults::folder_entries(settings), std::vector<std::string>{"kept"});
        else if (fault == WriteFault::Pipe)
            QVERIFY(fs::is_fifo(settings));
        else
            QCOMPARE(write_faults::read_file(settings), earlier);
        QCOMPARE(write_faults::folder_entries(folder), before);  // nothing left behind
    }
};

// The moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
