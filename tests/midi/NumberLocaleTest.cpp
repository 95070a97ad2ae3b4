// Numbers with a fraction are written with a decimal point, and read back, whatever the C locale
// of the process says: inside a host process it may ask for a comma.
#include "foundation/VString.h"
#include "foundation/XmlElement.h"
#include "midi/MidiMessageText.h"

#include "../support/CommaLocale.h"

#include <charconv>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

using Vorn::VString;

TEST(NumberLocaleTest, NumbersKeepTheirPointUnderACommaLocale) {
    // If no comma locale is installed, or it does not change snprintf, the test stops, since the
    // checks below would then prove nothing.
    TestSupport::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no German locale: scripts/install-deps installs \"locales\"";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    ASSERT_STREQ(printed, "0,5") << "the locale does not ask for a comma";

    // One digit after the point; -0.25 is expected as "-0.2".
    const std::pair<double, const char*> oneDecimal[] = {
        {0.5, "0.5"}, {-0.25, "-0.2"}, {100.0, "100.0"}, {3.0, "3.0"}, {-100.0, "-100.0"},
    };
    for (const auto& [value, text] : oneDecimal)
        EXPECT_EQ(VString::fromDouble(value), VString(text)) << text;
    EXPECT_EQ(Tr::friendlyMidiDescription("E0 00 60"), VString("PitchWheel ch.1: +50.0%"));

    // Each value written by XmlElement must contain no comma and be read to its end by from_chars,
    // which ignores the locale. The reread value, written with 9 digits, must give the same text.
    for (const double value : {1.0 / 3.0, -2.5e-7, 123456789.0, 0.1}) {
        Vorn::XmlElement element("Screen");
        element.setDoubleAttribute("X", value);
        const std::string text(element.attribute("X").c_str());
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        double reread = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), reread);
        EXPECT_EQ(error, std::errc()) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        EXPECT_EQ(VString::fromDoubleDigits(reread, 9), VString(text.c_str())) << text;
    }
    EXPECT_EQ(VString::fromDoubleDigits(1.0 / 3.0, 9), VString("0.333333333"));
}

} // namespace
