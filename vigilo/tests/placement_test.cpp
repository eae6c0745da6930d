// Where the window opens: a saved place and size brought within the screen's available area with
// the window's frame counted, and a maximised window that reopens maximised over its normal place.
// Runs on an offscreen screen of 1600 x 1000 whose windows have a frame (see CMakeLists.txt).
#include "fake_spectrometer.h"
#include "window_geometry.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using vigilo::ShowableGeometry;
using vigilo::TForm1;

// Each test reads and writes one settings file inside a temporary folder, and init clears it, so
// every test starts from the program's defaults.
class PlacementTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString settings() const { return dir_.filePath("Vigilo.ini"); }

    void Write(const QByteArray &text)
    {
        QFile file(settings());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Gives "<missing>" when the file cannot be opened, so a failed comparison prints something
    // readable instead of an empty text.
    QByteArray Read()
    {
        QFile file(settings());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The primary screen's area without panels; a maximised window's frame is expected to fill
    // exactly this.
    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    // Runs before every test function and resets the fake device's replies, so one test's replies
    // and saved file never reach the next.
    void init()
    {
        FakeSpectrometer::Reset();
        QFile::remove(settings());
    }

    // The rule itself, with a frame of 4-pixel borders and a 30-pixel title bar.
    void showableGeometry_data()
    {
        QTest::addColumn<QRect>("saved");  // frame's place, size inside the frame
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QRect>("shown");
        // Borders of 4, 4 and 4 and a 30-pixel title bar make the frame 8 pixels wider and 34
        // taller than its inside, so the largest inside size on a 1600 x 1000 screen is 1592 x
        // 966.
        const QMargins frame(4, 30, 4, 4);
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("fits") << QRect(100, 80, 600, 450) << frame << screen << QRect(100, 80, 600, 450);
        QTest::newRow("larger than the screen")
            << QRect(0, 0, 3000, 2500) << frame << screen << QRect(0, 0, 1592, 966);
        QTest::newRow("the screen's size inside the frame")
            << QRect(0, 0, 1600, 1000) << frame << screen << QRect(0, 0, 1592, 966);
        // With empty margins the whole 1600 x 1000 is left for the inside.
        QTest::newRow("no frame yet")
            << QRect(0, 0, 3000, 2500) << QMargins() << screen << QRect(0, 0, 1600, 1000);
        // 5000 is pulled back to 1600 - 100 = 1500 and 1000 - 100 = 900, so 100 pixels of the
        // window stay on the screen.
        QTest::newRow("below and right of the screen, 100 pixels stay on it")
            << QRect(5000, 5000, 600, 450) << frame << screen << QRect(1500, 900, 600, 450);
        // The frame is 600 + 8 = 608 wide, so a left edge of -508 leaves its right 100 pixels on
        // the screen; the top goes to 0 so the title bar can still be grabbed.
        QTest::newRow("above and left of the screen: the title bar stays on it")
            << QRect(-5000, -5000, 600, 450) << frame << screen << QRect(-508, 0, 600, 450);
        // Nothing is left inside such a frame, so the size drops to the smallest size given to
        // ShowableGeometry, 480 x 320.
        QTest::newRow("a frame wider than the screen: the smallest size")
            << QRect(0, 0, 600, 450) << QMargins(1000, 1000, 1000, 1000) << screen << QRect(0, 0, 480, 320);
        QTest::newRow("a frame of negative width counts as none")
            << QRect(0, 0, 3000, 2500) << QMargins(-50, -50, -50, -50) << screen << QRect(0, 0, 1600, 1000);
        // The desktop spans -1600 to 1600, so a width of 4000 fits as 3200 - 8 = 3192; -1700 stays
        // because most of the window is still on the desktop, and -20 goes to 0 for the title bar.
        QTest::newRow("two screens side by side, the left one at negative places")
            << QRect(-1700, -20, 4000, 900) << frame << QRect(-1600, 0, 3200, 1000)
            << QRect(-1700, 0, 3192, 900);
    }
    void showableGeometry()
    {
        QFETCH(QRect, saved);
        QFETCH(QMargins, frame);
        QFETCH(QRect, desktop);
        QFETCH(QRect, shown);
        // The saved place and size go in as separate integers, followed by the smallest size, the
        // desktop's area and the frame.
        QCOMPARE(ShowableGeometry(saved.x(), saved.y(), saved.width(), saved.height(), QSize(480, 320),
                                  desktop, frame),
                 shown);
    }

    // A saved place and size, once the window is shown with its frame: the window as it opens
    // (frame's place, size inside the frame) and as the next start finds it.
    void aSavedPlaceOpensWithinTheScreen_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QRect>("opened");
        // The test screen's windows have a frame of 2 pixels on every side.
        QTest::newRow("larger than the screen")
            << QByteArray("Left=0\nTop=0\nWidth=3000\nHeight=2500\n") << QRect(0, 0, 1596, 996);
        // A saved size equal to the screen does not fit once the 2-pixel borders are counted: 1600
        // - 4 = 1596 and 1000 - 4 = 996.
        QTest::newRow("the screen's size, saved before the frame was counted")
            << QByteArray("Left=0\nTop=0\nWidth=1600\nHeight=1000\n") << QRect(0, 0, 1596, 996);
        QTest::newRow("fits") << QByteArray("Left=100\nTop=80\nWidth=600\nHeight=450\n")
                              << QRect(100, 80, 600, 450);
        // Top=990 is pulled up to 1000 - 100 = 900.
        QTest::newRow("low on the screen, 100 pixels stay on it")
            << QByteArray("Left=100\nTop=990\nWidth=600\nHeight=450\n") << QRect(100, 900, 600, 450);
    }
    void aSavedPlaceOpensWithinTheScreen()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QRect, opened);
        Write("[Layout]\n" + layout);
        // The second start reads what closing the first one saved, so the place must come out the
        // same twice in a row.
        for (int start = 0; start < 2; ++start) {
            auto form = NewForm(settings());
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            QCoreApplication::processEvents();
            // pos() and size() are the frame's place and the size inside it, which is what the
            // file stores.
            QCOMPARE(QRect(form->pos(), form->size()), opened);
            // The frame adds 2 pixels on every side, so it is 4 wider and 4 taller than the
            // inside.
            QCOMPARE(form->frameGeometry(), opened.adjusted(0, 0, 4, 4));
            // Only a window ending above 900 must lie wholly within the available area; the low
            // row keeps just 100 pixels on the screen and hangs off the bottom.
            if (opened.bottom() < 900) QVERIFY(Available().contains(form->frameGeometry()));
        }  // closing saves the place it opened at
        // The message shows the file's text when the check fails.
        QVERIFY2(Read().startsWith(QString("[Layout]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                                       .arg(opened.x())
                                       .arg(opened.y())
                                       .arg(opened.width())
                                       .arg(opened.height())
                                       .toLatin1()),
                 Read().constData());
    }

    // The window is made larger than the screen while running; the live size stays 3000 x 2500,
    // yet the save writes the size that fits, 1596 x 996.
    void aWindowLargerThanTheScreenIsSavedToFit()
    {
        {
            auto form = NewForm(settings());
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->move(0, 0);
            form->resize(3000, 2500);
            QCoreApplication::processEvents();
            QCOMPARE(form->size(), QSize(3000, 2500));
        }
        QVERIFY2(Read().startsWith("[Layout]\nLeft=0\nTop=0\nWidth=1596\nHeight=996\n"), Read().constData());
    }

    void aMaximisedWindowReopensMaximisedOverItsNormalPlace()
    {
        Write("[Layout]\nLeft=100\nTop=80\nWidth=600\nHeight=450\n");
        {
            auto form = NewForm(settings());
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->showMaximized();
            QCoreApplication::processEvents();
            // Maximised, the frame covers the available area, not the saved normal place.
            QCOMPARE(form->frameGeometry(), Available());
        }
        // The normal place stays in the file while maximised, and Maximized=1 follows it.
        QVERIFY2(Read().startsWith("[Layout]\nLeft=100\nTop=80\nWidth=600\nHeight=450\nMaximized=1\n"),
                 Read().constData());

        {
            auto form = NewForm(settings());
            // The maximised state is already set while the form is built from the file, before it
            // is shown.
            QVERIFY(form->windowState() & Qt::WindowMaximized);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            QCoreApplication::processEvents();
            QVERIFY(form->isMaximized());
            QCOMPARE(form->frameGeometry(), Available());
            // Leaving the maximised state restores the normal place saved earlier.
            form->showNormal();
            QCoreApplication::processEvents();
            QCOMPARE(QRect(form->pos(), form->size()), QRect(100, 80, 600, 450));
        }
        // Back in the normal state, the save writes Maximized=0 after the same normal place.
        QVERIFY2(Read().startsWith("[Layout]\nLeft=100\nTop=80\nWidth=600\nHeight=450\nMaximized=0\n"),
                 Read().constData());
    }
};

// The moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
