/*
 * Runs one command on the Windows version or autorun code per call and tells the outcome by
 * printed text and exit status: 0 for done, 1 for a failed registration, 2 for arguments that fit
 * none of the forms.
 */
#include "AutorunEntry.h"
#include "WindowsInformator.h"

#include <cstdio>
#include <cwchar>

// autorun_probe version            prints what TWindowsInformator reports
// autorun_probe register <program> writes the autorun entry; status 1 and the message on failure
// autorun_probe unregister         removes it
int wmain(int argc, wchar_t** argv)
{
    // argc is tested first, so argv[1] is read only when it exists, and a surplus argument falls
    // through to the usage text.
    if (argc == 2 && std::wcscmp(argv[1], L"version") == 0) {
        const TWindowsInformator informator;
        const WindowsVersionInfo raw = querySystemVersion();
        // build is the informator's number and field the raw one, printed together so that they
        // can be compared.
        std::printf("platform=%u major=%u minor=%u build=%u field=%u os=%d machinehive=%d csd=[%s]\n",
                    unsigned(informator.PlatformID()), unsigned(informator.MajorVersion()),
                    unsigned(informator.MinorVersion()), unsigned(informator.BuildNumber()), unsigned(raw.buildNumber),
                    int(informator.OSVersion()), int(autorun::usesMachineHive(informator.OSVersion())),
                    informator.CSDVersion().c_str());
        return 0;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"register") == 0) {
        std::string error;
        if (!autorun::makeSystemAutorunEntry({})->registerProgram(argv[2], error)) {
            std::printf("error=[%s]\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 2 && std::wcscmp(argv[1], L"unregister") == 0) {
        autorun::makeSystemAutorunEntry({})->unregisterProgram();
        return 0;
    }
    std::fprintf(stderr, "usage: autorun_probe version | register <program> | unregister\n");
    return 2;
}
