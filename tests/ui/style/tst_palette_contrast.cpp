/*
 * Measures the contrast ratio of text and background colours in the light and dark palettes and
 * requires at least 4.5:1. A row names its colours as pointers to Palette members, so a single row
 * is applied to both themes. luminance() feeds contrast(), which both tests use: one for fixed
 * pairs of roles, the other for text colours that ColorMapper picks to suit a fill. Light pairs
 * known to miss the limit are marked as expected failures, while the dark theme has no such
 * exception.
 */
#include <app/ui/style/palette.h>
#include <app/utils/color_mapper.h>

#include <QColor>
#include <QTest>
#include <cmath>

using Theme::Palette;
using Role = QRgb Palette::*;

// Lets a pointer to a Palette member be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(Role)

namespace {

// WCAG 2 relative luminance of an opaque colour.
double luminance(QRgb color) {
    // Undoes the sRGB encoding so that the channels can be added as amounts of light. Values up to
    // 10 take the linear branch, since 10 / 255 is about 0.039; from 11 on the power curve
    // applies.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white gives 1 and black gives 0. Alpha is ignored, which is why
    // the colour has to be opaque.
    return 0.2126 * channel(qRed(color)) + 0.7152 * channel(qGreen(color)) +
           0.0722 * channel(qBlue(color));
}

// The order of the arguments does not matter, because the lighter colour always goes on top.
// Results run from 1 for equal colours to 1.05 / 0.05 = 21 for black and white. The grey #808080
// has a luminance of about 0.216, giving roughly 3.95 on white and 5.32 on black.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Every text role on the background roles it is drawn on, in both themes.
class TestPaletteContrast : public QObject {
    Q_OBJECT

private slots:
    void textIsReadable_data() {
        QTest::addColumn<Role>("text");
        QTest::addColumn<Role>("background");
        QTest::addColumn<bool>("lightFallsShort"); // the specified light look, kept as given
        struct Pair {
            const char* name;
            Role text;
            Role background;
            // Off unless a row sets it, so a newly added pair must reach the limit in both themes.
            bool lightFallsShort = false;
        };
        // A role is not tied to one side: surfaceContainerLowest is a background for body text but
        // the text colour of the tooltip and the count badge. Changing one palette colour can
        // therefore affect several rows.
        const Pair pairs[] = {
            {"body text on the window", &Palette::onSurface, &Palette::surface},
            {"muted text on the window", &Palette::onSurfaceVariant, &Palette::surface},
            {"body text on a field", &Palette::onSurface, &Palette::surfaceContainerLowest},
            {"a filled button", &Palette::onPrimary, &Palette::primary},
            {"a text button on a card", &Palette::primary, &Palette::card},
            {"a container's text", &Palette::onPrimaryContainer, &Palette::primaryContainer},
            {"a secondary container's text", &Palette::onSecondaryContainer,
             &Palette::secondaryContainer},
            {"an error on a card", &Palette::error, &Palette::card},
            {"text on an error fill", &Palette::onError, &Palette::error},
            {"an error container's text", &Palette::onErrorContainer, &Palette::errorContainer},
            {"a tooltip", &Palette::surfaceContainerLowest, &Palette::inverseSurface},
            {"a title on a card", &Palette::textStrong, &Palette::card},
            {"names and day numbers on a card", &Palette::textPrimary, &Palette::card},
            {"day numbers on the window", &Palette::textPrimary, &Palette::surface},
            {"day numbers on a weekend", &Palette::textPrimary, &Palette::dayCellWeekend},
            {"day numbers on a plain day", &Palette::textPrimary, &Palette::dayCellPlain},
            {"names on the panel", &Palette::textPrimary, &Palette::panel},
            {"names on a hovered row", &Palette::textPrimary, &Palette::hover},
            {"a timeline card under the mouse", &Palette::textPrimary, &Palette::cardHovered},
            {"prompts on a card", &Palette::textMedium, &Palette::card},
            {"dates on a card", &Palette::textSecondary, &Palette::card},
            {"dates on the panel", &Palette::textSecondary, &Palette::panel, true},
            {"weekday names on the window", &Palette::textMuted, &Palette::surface, true},
            {"e-mail addresses on a card", &Palette::textMuted, &Palette::card, true},
            {"quiet buttons on a hovered row", &Palette::textMuted, &Palette::hover, true},
            {"a field's text", &Palette::textPrimary, &Palette::fieldBackground},
            {"a field's prompt", &Palette::textMuted, &Palette::fieldBackground, true},
            {"the action texts on a card", &Palette::accent, &Palette::card},
            {"the action texts on the window", &Palette::accent, &Palette::surface},
            {"text on the action bars", &Palette::onAccent, &Palette::accent},
            {"initials on the avatar", &Palette::accent, &Palette::avatar},
            {"a destructive action on a card", &Palette::dangerText, &Palette::card},
            {"a destructive link on a card", &Palette::danger, &Palette::card, true},
            {"text on an error notice", &Palette::onError, &Palette::danger, true},
            {"an error in its box", &Palette::dangerText, &Palette::dangerContainer, true},
            {"a count badge", &Palette::surfaceContainerLowest, &Palette::textSecondary},
            {"a notice's action", &Palette::noticeAction, &Palette::noticeBackground},
        };
        for (const Pair& pair : pairs)
            QTest::newRow(pair.name) << pair.text << pair.background << pair.lightFallsShort;
    }

    void textIsReadable() {
        QFETCH(Role, text);
        QFETCH(Role, background);
        QFETCH(bool, lightFallsShort);
        // Dark is checked first and without exception. If it fails, the function returns and the
        // light ratio of that row is not measured.
        const double dark = contrast(Palette::dark.*text, Palette::dark.*background);
        QVERIFY2(dark >= 4.5, qPrintable(QStringLiteral("dark %1:1").arg(dark, 0, 'f', 2)));
        const double light = contrast(Palette::light.*text, Palette::light.*background);
        // The expectation applies to the next check, so nothing may be verified in between. It
        // also works the other way: if a marked pair reaches 4.5, the unexpected pass counts as a
        // failure, and the row's flag has to be removed.
        if (lightFallsShort)
            QEXPECT_FAIL("", "the specified light look has this pair below 4.5:1", Continue);
        QVERIFY2(light >= 4.5, qPrintable(QStringLiteral("light %1:1").arg(light, 0, 'f', 2)));
    }

    // A notice's text and an event label's text are chosen for their fill: readable on
    // every fill a notice takes in either theme.
    void noticeTextIsChosenForItsFill_data() {
        QTest::addColumn<QRgb>("fill");
        // Two themes with two fills each give four rows. The loop goes over addresses, so the
        // comparison below can tell the themes apart by identity.
        for (const Palette* palette : {&Palette::light, &Palette::dark}) {
            const char* theme = palette == &Palette::light ? "light" : "dark";
            QTest::addRow("%s notice", theme) << palette->noticeBackground;
            QTest::addRow("%s inverse surface", theme) << palette->inverseSurface;
        }
    }
    void noticeTextIsChosenForItsFill() {
        QFETCH(QRgb, fill);
        // The text colour is computed from the fill rather than taken from a palette role, so a
        // change to either a fill or ColorMapper can break this.
        const double ratio = contrast(ColorMapper::contrastingTextColor(fill), fill);
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio, 'f', 2)));
    }
};

// No application object is created; the tests only do arithmetic on colours.
QTEST_APPLESS_MAIN(TestPaletteContrast)
#include "tst_palette_contrast.moc"
