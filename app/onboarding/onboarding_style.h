#pragma once

// Measures of the first-run guide, shared by its frame and its step screens.
struct OnboardingStyle {
    static constexpr int cardMaxWidth = 420;
    static constexpr int cardMaxHeight = 420;
    static constexpr int windowMargin = 24;
    static constexpr int cardPadding = 28;
    static constexpr int contentWidth = cardMaxWidth - 2 * cardPadding;
    static constexpr int barHeight = 4;
    static constexpr int barGap = 8;
    static constexpr int stepFadeMs = 200;
    static constexpr int buttonRadius = 10;
    static constexpr int chipSpacing = 10;
    static constexpr int spinnerSize = 20;
    static constexpr int steps = 3;
};
