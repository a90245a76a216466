// In the end-to-end tests, what a test's clean-up leaves behind fails that test; their scratch
// folders carry this build's mark in their names, so that what a test run leaves, however it
// ended, can be found afterwards (e2e/nothing_left_behind.sh). A test that fails keeps what its
// X sessions showed at its first failures and as they ended in a folder of its own under
// e2e-failures/ in the build tree, which a run of the test that passes removes.
#include "support/Processes.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The test's own evidence folder, by its full name, parameters included.
std::string evidenceFolder(const testing::TestInfo &test)
{
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    return std::string(CUBISCOPE_E2E_EVIDENCE) + "/" + name;
}

// At each of a test's first few failures, what its sessions show then; when it ends, what they
// showed last.
class Evidence final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &test) override
    {
        m_test = &test;
        m_failures = 0;
        std::error_code error;
        std::filesystem::remove_all(evidenceFolder(test), error);
    }
    // Called while the test framework holds its lock: nothing here may ask the framework.
    void OnTestPartResult(const testing::TestPartResult &result) override
    {
        if (!m_test || !result.failed() || m_failures >= 3)
            return;
        cubiscope::test::keepEvidenceOfEverySession(evidenceFolder(*m_test) + "/failure" +
                                                    std::to_string(++m_failures));
    }
    void OnTestEnd(const testing::TestInfo &test) override
    {
        m_test = nullptr;
        if (!test.result()->Passed())
            return;
        std::error_code error;
        std::filesystem::remove_all(evidenceFolder(test), error);
    }

    const testing::TestInfo *m_test = nullptr;
    int m_failures = 0;
};

const bool installed = [] {
    cubiscope::test::setLeftoverReporter(
        [](const std::string &what) { ADD_FAILURE() << "left behind: " << what; });
    cubiscope::test::setScratchPrefix(CUBISCOPE_SCRATCH_PREFIX);
    cubiscope::test::setEvidenceFolder([]() -> std::string {
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        return test && testing::Test::HasFailure() ? evidenceFolder(*test) + "/end" : std::string();
    });
    testing::UnitTest::GetInstance()->listeners().Append(new Evidence);
    return true;
}();

} // namespace
