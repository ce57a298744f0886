// Tarnwick.exe on the real-machine path under Wine (no virtual laptop), started from a folder of its own
// as a user would unpack it: a Kestramil.sys that is not the genuine one, or none, is refused before
// anything is loaded; the genuine one is loaded, and the start-up then ends with the fatal error its
// detection gives on this host under Wine (tests/common/HostProcessor.h: the same one at every run, whoever
// made the host's processor). After every one of these ends, and after a run that left its service behind
// as a crash would, no driver service is left.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/AppTexts.h"
#include "driver/DeviceProtocol.h"
#include "engine/cpu/EngineTexts.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/DriverService.h"
#include "tests/common/MessageBoxWatcher.h"
#include "tests/common/FileBytes.h"
#include "tests/common/HostProcessor.h"
#include "tests/common/PollUntil.h"

namespace {

constexpr DWORD kMessageTimeoutMs = 60000;
constexpr DWORD kExitTimeoutMs = 30000;
constexpr DWORD kCleanExit = 0;
constexpr DWORD kFatalExit = static_cast<DWORD>(-1);

// A started driver service for a file, as a run that crashed leaves it.
bool StartLeftoverService(const std::wstring& driver)
{
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = ::CreateServiceW(manager, KESTRAMIL_SERVICE_NAME, KESTRAMIL_SERVICE_NAME, SERVICE_ALL_ACCESS,
                                         SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                         driver.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    const bool started = service != nullptr && ::StartServiceW(service, 0, nullptr);
    if (service != nullptr)
        ::CloseServiceHandle(service);
    ::CloseServiceHandle(manager);
    return started && PollUntil([] { return ServiceState() == SERVICE_RUNNING; }, kServiceBoundMs);
}

enum class DriverFile { Genuine, Tampered, Missing };

// A folder the user could write (a download folder), holding Tarnwick.exe and a driver file.
class RealMachineDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveService();
        wchar_t temp[MAX_PATH];
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        folder = std::wstring(temp) + L"tarnwick-downloads";
        leftoverFolder = std::wstring(temp) + L"tarnwick-earlier-run";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        ::CreateDirectoryW(leftoverFolder.c_str(), nullptr);
        const std::wstring bin = ExecutableDirectory() + L"..\\..\\bin\\";
        genuine = ReadFileBytes(bin + L"Kestramil.sys");
        ASSERT_FALSE(genuine.empty());
        ASSERT_TRUE(::CopyFileW((bin + L"Tarnwick.exe").c_str(), Program().c_str(), FALSE));
    }
    void TearDown() override
    {
        run.Kill();
        RemoveService();
        for (const std::wstring& f : {folder, leftoverFolder}) {
            ::DeleteFileW((f + L"\\Kestramil.sys").c_str());
            ::DeleteFileW((f + L"\\Tarnwick.exe").c_str());
            ::RemoveDirectoryW(f.c_str());
        }
    }

    std::wstring Program() const { return folder + L"\\Tarnwick.exe"; }
    std::wstring Driver() const { return folder + L"\\Kestramil.sys"; }

    void PutDriver(DriverFile kind)
    {
        ::DeleteFileW(Driver().c_str());
        std::vector<char> bytes = genuine;
        bytes[bytes.size() / 2] ^= 0x20;  // one bit: the size and the headers stay as they were
        if (kind != DriverFile::Missing) {
            ASSERT_TRUE(WriteFileBytes(Driver(), kind == DriverFile::Genuine ? genuine : bytes));
        }
    }

    // Starts the copy on the real machine and waits for its message box: its text, and the exit code
    // after it was answered.
    std::wstring RunUntilMessage(const wchar_t* caption, DWORD* exitCode)
    {
        MessageBoxSeen box;
        if (!run.Start(Program(), L"", {{L"TARNWICK_VIRTUAL_LAPTOP", L""}})) {
            ADD_FAILURE() << "the copy did not start";
            return std::wstring();
        }
        if (!WaitForMessageBox(run.Id(), run.Handle(), caption, kMessageTimeoutMs, &box)) {
            ADD_FAILURE() << "no message box";
            return std::wstring();
        }
        EXPECT_EQ(ServiceState(), 0u) << "no service while the message is shown";
        EXPECT_TRUE(PressFirstButton(box.window));
        EXPECT_TRUE(run.WaitForExit(kExitTimeoutMs, exitCode));
        return box.text;
    }

    std::wstring folder;
    std::wstring leftoverFolder;
    std::vector<char> genuine;
    ChildProcess run;
};

}  // namespace

TEST_F(RealMachineDriver, AFileThatIsNotTheGenuineDriverIsRefusedByNameAndNothingIsLoaded)
{
    struct Case {
        const char* what;
        DriverFile file;
        const wchar_t* says;
    };
    const Case cases[] = {
        {"a tampered driver", DriverFile::Tampered, L" is not the driver that came with this copy of Tarnwick."},
        {"no driver", DriverFile::Missing, L" is missing or cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutDriver(c.file);
        DWORD code = 0xDEAD;
        const std::wstring text = RunUntilMessage(kDriverLoadErrorCaption, &code);
        EXPECT_EQ(text, DriverFileRefusedText(c.file == DriverFile::Missing, Driver()));
        EXPECT_NE(text.find(Driver() + c.says), std::wstring::npos) << "the message names the file";
        EXPECT_EQ(code, kCleanExit) << "an orderly end";
        EXPECT_EQ(ServiceState(), 0u) << "no service was made";
    }
}

TEST_F(RealMachineDriver, TheGenuineDriverIsLoadedAndGoesWithTheFatalEndOnThisProcessor)
{
    PutDriver(DriverFile::Genuine);
    DWORD code = 0;
    const std::wstring text = RunUntilMessage(kFatalCaption, &code);
    EXPECT_EQ(text, FatalTextFor(RealMachineVerdictOnThisHost()));
    EXPECT_EQ(code, kFatalExit);
    EXPECT_EQ(ServiceState(), 0u);
}

TEST_F(RealMachineDriver, AServiceLeftByACrashedRunIsRemovedAtTheNextStart)
{
    // The earlier run's driver still runs, from the folder it was started from.
    const std::wstring earlier = leftoverFolder + L"\\Kestramil.sys";
    ASSERT_TRUE(WriteFileBytes(earlier, genuine));
    struct Case {
        const char* what;
        DriverFile file;
        const wchar_t* caption;
        DWORD code;
    };
    const Case cases[] = {
        {"then a refused driver file", DriverFile::Tampered, kDriverLoadErrorCaption, kCleanExit},
        {"then the genuine one and the fatal end", DriverFile::Genuine, kFatalCaption, kFatalExit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartLeftoverService(earlier));
        PutDriver(c.file);
        DWORD code = 0xDEAD;
        const std::wstring text = RunUntilMessage(c.caption, &code);
        EXPECT_EQ(text, c.file == DriverFile::Genuine ? FatalTextFor(RealMachineVerdictOnThisHost())
                                                      : DriverFileRefusedText(false, Driver()));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(ServiceState(), 0u) << "the earlier run's service is gone too";
    }
}
