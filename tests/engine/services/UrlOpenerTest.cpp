/*
 * Checks which addresses UrlOpener passes to its backend, how text is escaped for a form, and how
 * the reported platform can be overridden. The address test records instead of opening, then reads
 * both the recorder and the captured log. The backend, log settings and platform override outlive
 * a single test body, so each is put back at the end.
 */
#include "engine/services/UrlOpener.h"

#include <gtest/gtest.h>

#include "engine/services/Log.h"
#include "engine/services/Platform.h"

using namespace tovrel;

TEST(UrlOpener, HandsOnOnlyMailAndSecureWebAddresses) {
    log::setStderr(false);
    auto rec = UrlOpener::record();
    struct Case {
        const char* url;
        bool allowed;
    };
    for (const Case& c : {
             Case{"mailto:someone@example.org?subject=Hi%20there&body=", true},
             Case{"MAILTO:someone@example.org", true},
             Case{"https://example.org/listing?id=1", true},
             Case{"HTTPS://example.org", true},
             Case{"http://example.org", false},
             Case{"file:///etc/passwd", false},
             Case{"javascript:alert(1)", false},
             Case{"mailto:", false},
             Case{"https://", false},
             Case{"https:///etc", false},
             Case{"https:example.org", false},
             Case{"", false},
             Case{"mailto:a@b.c?subject=two words", false},
             Case{"https://example.org/\n--evil", false},
             Case{"https://example.org/\t", false},
             Case{" https://example.org", false},
             Case{"xdg-open https://example.org", false},
         }) {
        SCOPED_TRACE(c.url);
        // One recorder serves all rounds, so it is emptied before each.
        rec->opened.clear();
        log::startCapture();
        EXPECT_EQ(UrlOpener::open(c.url), c.allowed);
        const auto lines = log::stopCapture();
        if (c.allowed) {
            ASSERT_EQ(rec->opened.size(), 1u);
            EXPECT_EQ(rec->opened[0], c.url);
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_TRUE(rec->opened.empty());
            EXPECT_EQ(lines.size(), 1u);
        }
    }
    // After a null backend there is still one to call, here a recording one.
    UrlOpener::setBackend(nullptr);
    EXPECT_NE(dynamic_cast<RecordingUrlOpener*>(&UrlOpener::backend()), nullptr);
    log::setStderr(true);
}

TEST(UrlOpener, FormEscapingTurnsSpacesIntoPlusAndBytesIntoPercentHex) {
    EXPECT_EQ(escapeUrlForm("Tovrel - Feedback"), "Tovrel+-+Feedback");
    // A literal plus must become %2B, since a bare one stands for a space.
    EXPECT_EQ(escapeUrlForm("a+b&c=d?e/f"), "a%2Bb%26c%3Dd%3Fe%2Ff");
    EXPECT_EQ(escapeUrlForm("A_z.9*~"), "A_z.9*%7E");
    EXPECT_EQ(escapeUrlForm("\xC3\xA9t\xC3\xA9"), "%C3%A9t%C3%A9");  // "été" in UTF-8
    // The explicit length keeps the NUL, where a plain literal would end.
    EXPECT_EQ(escapeUrlForm(std::string_view("\0\n", 2)), "%00%0A");
    EXPECT_EQ(escapeUrlForm(""), "");
}

TEST(Platform, IsTheDesktopHereAndTestsMayPretend) {
    EXPECT_EQ(Platform::current(), PlatformKind::Desktop);
    EXPECT_EQ(Platform::name(), "Linux");
    Platform::overrideForTests(PlatformKind::Android);
    EXPECT_EQ(Platform::current(), PlatformKind::Android);
    EXPECT_EQ(Platform::name(), "Android");
    // Without this, later tests in the same process would still see Android.
    Platform::overrideForTests(std::nullopt);
    EXPECT_EQ(Platform::current(), PlatformKind::Desktop);
}
