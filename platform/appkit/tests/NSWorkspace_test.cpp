#include "AppKit/NSWorkspace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../../foundation/tests/TemporaryFolder.h"

namespace {

// An opener that records its arguments, one a line, in a file beside it.
class RecordingOpener : public ::testing::Test {
protected:
    RecordingOpener() {
        record = folder / "opened";
        const auto script = folder.write("opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record +
                                                       "'; done\nexit 0\n");
        chmod(script.c_str(), 0755);
        setenv("QW_URL_OPENER", script.c_str(), 1);
    }
    ~RecordingOpener() override { unsetenv("QW_URL_OPENER"); }

    std::string opened() const { return fileContents(record); }

    TemporaryFolder folder;
    std::string record;
};

}  // namespace

TEST_F(RecordingOpener, OpensWebURLsAsTheOneArgument) {
    const auto workspace = NSWorkspace::sharedWorkspace();
    EXPECT_TRUE(workspace->openURL(*NSURL::URLWithString("https://example.com/qorviwatermarkplugin")));
    EXPECT_TRUE(workspace->openURL(*NSURL::URLWithString("http://127.0.0.1:8080/a?b=c&d=$(x);e")));
    EXPECT_EQ(opened(), "https://example.com/qorviwatermarkplugin\nhttp://127.0.0.1:8080/a?b=c&d=$(x);e\n");
}

TEST_F(RecordingOpener, OtherSchemesAreNeverHandedOn) {
    for (const char* text : {"file:///etc/passwd", "ftp://example.com/", "mailto:a@example.com", "javascript:alert(1)"}) {
        const auto url = NSURL::URLWithString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(NSWorkspace::sharedWorkspace()->openURL(*url)) << text;
    }
    EXPECT_EQ(opened(), "");
}

TEST_F(RecordingOpener, MissingOrFailingOpenerReportsFailure) {
    setenv("QW_URL_OPENER", (folder / "no-such-program").c_str(), 1);
    EXPECT_FALSE(NSWorkspace::sharedWorkspace()->openURL(*NSURL::URLWithString("https://example.com/")));
    setenv("QW_URL_OPENER", "false", 1);
    EXPECT_FALSE(NSWorkspace::sharedWorkspace()->openURL(*NSURL::URLWithString("https://example.com/")));
}
