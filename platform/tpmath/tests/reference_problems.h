// Certified nonlinear-regression problems whose model is a sum of decaying exponentials, from the
// NIST Statistical Reference Datasets (StRD), with their certified parameters.
//
// Lanczos1, 2 and 3 share 24 points of 0.0951 exp(-x) + 0.8607 exp(-3x) + 1.5576 exp(-5x) at
// x = 0, 0.05, ..., 1.15, given to 13 significant digits, 6 significant digits and 4 decimals;
// model b1 exp(-b2 x) + b3 exp(-b4 x) + b5 exp(-b6 x). MGH17 is the Osborne problem, 33 points,
// model b1 + b2 exp(-b4 x) + b3 exp(-b5 x). In B's layout of the fitting library the certified
// values read B = {constant, b1, b2, b3, b4, b5, b6} for Lanczos and {b1, b2, b4, b3, b5} for MGH17.
#ifndef TESSORA_TPMATH_REFERENCE_PROBLEMS_H
#define TESSORA_TPMATH_REFERENCE_PROBLEMS_H

#include <string>
#include <vector>

namespace reference {

struct Problem {
    std::string name;
    std::vector<double> x, y;
    int nexp;
    bool constant;
    std::vector<double> start;      // B[0..2*nexp]
    std::vector<double> certified;  // B[0..2*nexp]
    double certified_rss;           // residual sum of squares
};

inline std::vector<double> lanczos_x()
{
    std::vector<double> x;
    for (int i = 0; i < 24; ++i) x.push_back(i * 0.05);
    return x;
}

inline Problem lanczos1()
{
    return {"Lanczos1",
            lanczos_x(),
            {2.513400000000E+00, 2.044333373291E+00, 1.668404436564E+00, 1.366418021208E+00,
             1.123232487372E+00, 9.268897180037E-01, 7.679338563728E-01, 6.388775523106E-01,
             5.337835317402E-01, 4.479363617347E-01, 3.775847884350E-01, 3.197393199326E-01,
             2.720130773746E-01, 2.324965529032E-01, 1.996589546065E-01, 1.722704126914E-01,
             1.493405660168E-01, 1.300700206922E-01, 1.138119324644E-01, 1.000415587559E-01,
             8.833209084540E-02, 7.833544019350E-02, 6.976693743449E-02, 6.239312536719E-02},
            3,
            false,
            {0.0, 1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
            {0.0, 9.5100000027E-02, 1.0000000001E+00, 8.6070000013E-01, 3.0000000002E+00, 1.5575999998E+00,
             5.0000000001E+00},
            1.4307867721E-25};
}

inline Problem lanczos2()
{
    return {"Lanczos2",
            lanczos_x(),
            {2.51340E+00, 2.04433E+00, 1.66840E+00, 1.36642E+00, 1.12323E+00, 9.26890E-01,
             7.67934E-01, 6.38878E-01, 5.33784E-01, 4.47936E-01, 3.77585E-01, 3.19739E-01,
             2.72013E-01, 2.32497E-01, 1.99659E-01, 1.72270E-01, 1.49341E-01, 1.30070E-01,
             1.13812E-01, 1.00042E-01, 8.83321E-02, 7.83354E-02, 6.97669E-02, 6.23931E-02},
            3,
            false,
            {0.0, 1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
            {0.0, 9.6251029939E-02, 1.0057332849E+00, 8.6424689056E-01, 3.0078283915E+00, 1.5529016879E+00,
             5.0028798100E+00},
            2.2299428125E-11};
}

inline Problem lanczos3()
{
    return {"Lanczos3",
            lanczos_x(),
            {2.5134, 2.0443, 1.6684, 1.3664, 1.1232, 0.9269, 0.7679, 0.6389, 0.5338, 0.4479, 0.3776, 0.3197,
             0.2720, 0.2325, 0.1997, 0.1723, 0.1493, 0.1301, 0.1138, 0.1000, 0.0883, 0.0783, 0.0698, 0.0624},
            3,
            false,
            {0.0, 1.2, 0.3, 5.6, 5.5, 6.5, 7.6},
            {0.0, 8.6816414977E-02, 9.5498101505E-01, 8.4400777463E-01, 2.9515951832E+00, 1.5825685901E+00,
             4.9863565084E+00},
            1.6117193594E-08};
}

inline Problem mgh17()
{
    std::vector<double> x;
    for (int i = 0; i < 33; ++i) x.push_back(10.0 * i);
    return {"MGH17",
            x,
            {8.44E-01, 9.08E-01, 9.32E-01, 9.36E-01, 9.25E-01, 9.08E-01, 8.81E-01, 8.50E-01, 8.18E-01,
             7.84E-01, 7.51E-01, 7.18E-01, 6.85E-01, 6.58E-01, 6.28E-01, 6.03E-01, 5.80E-01, 5.58E-01,
             5.38E-01, 5.22E-01, 5.06E-01, 4.90E-01, 4.78E-01, 4.67E-01, 4.57E-01, 4.48E-01, 4.38E-01,
             4.31E-01, 4.24E-01, 4.20E-01, 4.14E-01, 4.11E-01, 4.06E-01},
            2,
            true,
            {0.5, 1.5, 0.01, -1.0, 0.02},
            {3.7541005211E-01, 1.9358469127E+00, 1.2867534640E-02, -1.4646871366E+00, 2.2122699662E-02},
            5.4648946975E-05};
}

}  // namespace reference

#endif
