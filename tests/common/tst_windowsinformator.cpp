/*
 * Checks how platform, major and minor numbers become a TOSVersion, which versions use the
 * machine-wide hive, and how TWindowsInformator obtains and reports those numbers. The component
 * can be given a function that returns a WindowsVersionInfo, so a test supplies an invented system
 * through a lambda and does not depend on the machine it runs on. The version table goes first
 * through the free functions and then through the component's properties, and both must agree.
 * Further tests pin the enum's ordinals, the single delayed call of the supplied function and the
 * cut of the build number to 16 bits.
 */
#include "AutorunEntry.h"
#include "WindowsInformator.h"

#include <QTest>

// The version table, the hive it chooses and when the system is asked.
class TstWindowsInformator : public QObject
{
    Q_OBJECT

private slots:
    // QTest wants each streamed value to have exactly its column's type, hence the u suffixes for
    // the uint columns and the int(...) around the enum members.
    void versionTable_data()
    {
        QTest::addColumn<uint>("platform");
        QTest::addColumn<uint>("major");
        QTest::addColumn<uint>("minor");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("machineHive");

        // Two unrelated pairs, 3.11 and 0.0, must give the same version: on platform 0 the major
        // and minor numbers do not matter.
        QTest::newRow("win32s-any-numbers") << 0u << 3u << 11u << int(ovWin31) << false;
        QTest::newRow("win32s-zero") << 0u << 0u << 0u << int(ovWin31) << false;
        QTest::newRow("win95") << 1u << 4u << 0u << int(ovWin95) << false;
        // This row and the next are the two that expect the machine-wide hive; Win95, on the same
        // platform, does not.
        QTest::newRow("win98") << 1u << 4u << 10u << int(ovWin98) << true;
        QTest::newRow("winme") << 1u << 4u << 90u << int(ovWinMe) << true;
        QTest::newRow("nt351") << 2u << 3u << 51u << int(ovWinNT351) << false;
        QTest::newRow("nt40") << 2u << 4u << 0u << int(ovWinNT40) << false;
        QTest::newRow("win2000") << 2u << 5u << 0u << int(ovWin2000) << false;
        QTest::newRow("winxp") << 2u << 5u << 1u << int(ovWinXP) << false;
        QTest::newRow("server2003") << 2u << 5u << 2u << int(ovWinServer2003Family) << false;

        // Near misses: never a row, and never the machine-wide hive.
        QTest::newRow("9x-4.20-is-no-row") << 1u << 4u << 20u << int(ovOther) << false;
        // The minor number is an integer, not a decimal fraction: 4.1 has minor 1 and 4.10 has
        // minor 10, so they must not match each other.
        QTest::newRow("9x-4.1-is-not-98") << 1u << 4u << 1u << int(ovOther) << false;
        QTest::newRow("9x-4.9-is-not-me") << 1u << 4u << 9u << int(ovOther) << false;
        QTest::newRow("nt-with-98-numbers") << 2u << 4u << 10u << int(ovOther) << false;
        QTest::newRow("nt-with-me-numbers") << 2u << 4u << 90u << int(ovOther) << false;
        QTest::newRow("9x-with-xp-numbers") << 1u << 5u << 1u << int(ovOther) << false;
        QTest::newRow("vista-6.0") << 2u << 6u << 0u << int(ovOther) << false;
        QTest::newRow("win7-6.1") << 2u << 6u << 1u << int(ovOther) << false;
        QTest::newRow("win10-10.0") << 2u << 10u << 0u << int(ovOther) << false;
        QTest::newRow("platform-3-5.0") << 3u << 5u << 0u << int(ovOther) << false;
        QTest::newRow("platform-3-with-98-numbers") << 3u << 4u << 10u << int(ovOther) << false;
        QTest::newRow("no-windows-with-98-numbers") << uint(kNoWindowsPlatform) << 4u << 10u << int(ovOther) << false;
    }

    void versionTable()
    {
        QFETCH(uint, platform);
        QFETCH(uint, major);
        QFETCH(uint, minor);
        QFETCH(int, version);
        QFETCH(bool, machineHive);
        const TOSVersion found = osVersionFor(platform, major, minor);
        QCOMPARE(int(found), version);
        QCOMPARE(autorun::usesMachineHive(found), machineHive);

        // The component reports the same through its properties.
        const TWindowsInformator informator([=] {
            // Fields not set here keep the defaults of WindowsVersionInfo; the three numbers are
            // copies captured by value.
            WindowsVersionInfo info;
            info.platformId = platform;
            info.majorVersion = major;
            info.minorVersion = minor;
            return info;
        });
        QCOMPARE(int(informator.OSVersion()), version);
        QCOMPARE(informator.PlatformID(), platform);
        QCOMPARE(informator.MajorVersion(), major);
        QCOMPARE(informator.MinorVersion(), minor);
    }

    void membersKeepTheirOrder()
    {
        // Stored and compared as ordinals 0 to 8.
        QCOMPARE(int(ovWin31), 0);
        // Checking points between the two ends catches a shift inside the list: a member added
        // before ovWin98 would push it from 2 to 3.
        QCOMPARE(int(ovWin98), 2);
        QCOMPARE(int(ovWinMe), 3);
        QCOMPARE(int(ovWinXP), 7);
        QCOMPARE(int(ovWinServer2003Family), 8);
    }

    // The lambda counts its calls. Construction must leave the count at 0, the first property read
    // raises it to 1, and later reads of other properties must be answered from the result already
    // held.
    void systemIsAskedOnceOnFirstRead()
    {
        int asked = 0;
        const TWindowsInformator informator([&asked] {
            ++asked;
            WindowsVersionInfo info;
            info.platformId = 1;
            info.majorVersion = 4;
            info.minorVersion = 10;
            info.buildNumber = 0x040A08AE; // a 9x system puts 4.10 into the high word
            // The blanks at both ends show that the text is handed on untrimmed.
            info.csdVersion = " A ";
            return info;
        });
        QCOMPARE(asked, 0);
        // The low half of the field is 0x08AE, which is 8 * 256 + 174 = 2222.
        QCOMPARE(informator.BuildNumber(), quint16(2222));
        QCOMPARE(asked, 1);
        QCOMPARE(informator.OSVersion(), ovWin98);
        QCOMPARE(informator.CSDVersion(), std::string(" A "));
        QCOMPARE(informator.MajorVersion(), 4u);
        QCOMPARE(asked, 1);
    }

    void buildNumberKeepsTheLow16Bits_data()
    {
        QTest::addColumn<uint>("field");
        QTest::addColumn<int>("build");
        QTest::newRow("nt-build-as-is") << 2600u << 2600;
        QTest::newRow("98-se-high-word-dropped") << 0x040A08AEu << 2222;
        QTest::newRow("me-high-word-dropped") << 0x045A0BB8u << 3000;
        // The largest field gives the largest unsigned 16-bit value; a signed 16-bit result would
        // show up here as -1.
        QTest::newRow("all-bits") << 0xFFFFFFFFu << 65535;
    }

    void buildNumberKeepsTheLow16Bits()
    {
        QFETCH(uint, field);
        QFETCH(int, build);
        const TWindowsInformator informator([field] {
            WindowsVersionInfo info;
            info.buildNumber = field;
            return info;
        });
        QCOMPARE(int(informator.BuildNumber()), build);
    }

    // Builds the informator without a function, so it uses its own source of version numbers. Away
    // from Windows that must give the platform value that fits no table row.
    void thisSystemMatchesNoRow()
    {
#ifdef _WIN32
        QSKIP("runs on systems without the version call");
#else
        const TWindowsInformator informator;
        QCOMPARE(informator.PlatformID(), kNoWindowsPlatform);
        QCOMPARE(informator.OSVersion(), ovOther);
        QVERIFY(!autorun::usesMachineHive(informator.OSVersion()));
#endif
    }
};

// No widgets are involved, so the macro's QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TstWindowsInformator)
#include "tst_windowsinformator.moc"
