/*
 * Renders the emoji picker popup: below and above its anchor, while searching, with the skin tone
 * panel, and the hovered anchor alone. EmojiScene builds a small window with a card and an overlay
 * host; open() shows it, opens the picker and waits for its glyphs. Only the first scene passes
 * settings, prepared by Preferences with recent emoji. After a change that brings new glyphs into
 * view, a scene calls settle() again before the picture.
 */
#include "screenshots.h"

#include <app/providers/settings_provider.h>
#include <app/services/plugin_registry.h>
#include <app/ui/emoji/emoji_grid_view.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/emoji/emoji_recents.h>
#include <app/ui/emoji/emoji_skin_tone.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>
#include <platform/preferences/settings_preference_store.h>
#include <tests/support/named_child.h>
#include <tests/support/top_overlay.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// A window with the overlay layer and a card like the event dialog's header: the emoji
// (the popup's anchor) beside a title field, at `cardTop`.
struct EmojiScene {
    QWidget root;
    EmojiPickerPopup* popup = nullptr;

    // The settings may be null, and most scenes pass none.
    EmojiScene(int cardTop, SettingsProvider* settings) {
        root.resize(900, 640);
        root.setAutoFillBackground(true);
        auto* card = new QWidget(&root);
        card->setObjectName(QStringLiteral("Card"));
        card->setStyleSheet(QStringLiteral("#Card { background: #FFFFFF; border-radius: 16px; }"));
        // The card's place decides the room for the popup in the 640-pixel window: at 40 the card
        // ends at 128 and leaves 512 below, at 500 it ends at 588 and leaves 52.
        card->setGeometry(60, cardTop, 460, 88);
        auto* emoji = new QLabel(QStringLiteral("📅"));
        emoji->setFont(Theme::font(32));
        emoji->setAlignment(Qt::AlignCenter);
        emoji->setFixedSize(52, 52);
        popup = new EmojiPickerPopup(
            emoji, [](const QString&) {}, settings, card);
        popup->move(20, 18);
        auto* title = new QLineEdit(card);
        title->setPlaceholderText(QStringLiteral("Event title..."));
        title->setGeometry(88, 24, 340, 40);
        // Created after the card, so it lies above it; the root owns it as its child.
        new OverlayHost(&root);
    }

    void open(Screenshots& s) {
        root.show();
        s.settle();
        popup->openPicker();
        settle(s);
    }

    // Waits until the picker's view shows every glyph.
    void settle(Screenshots& s) {
        s.settle();
        // The picker must be open already, because it is looked up through the top overlay at each
        // poll. After 5 seconds the scene goes on with a warning.
        if (!QTest::qWaitFor(
                [this] {
                    return TestSupport::namedChild<EmojiGridView>(
                               TestSupport::namedChild<EmojiPicker>(
                                   TestSupport::topOverlay<QWidget>(popup), "EmojiPicker"),
                               "EmojiGrid")
                        ->glyphsReady();
                },
                5000))
            qWarning("emoji glyphs still missing in the picker");
    }
};

struct Preferences {
    QTemporaryDir dir;
    // The file lies in the temporary folder, so the pictures neither read nor change real
    // preferences.
    SettingsPreferenceStore store{dir.filePath(QStringLiteral("preferences.ini"))};
    PluginRegistry registry;
    std::unique_ptr<SettingsProvider> settings;

    Preferences() {
        const QStringList recent = {QStringLiteral("🎉"),        QStringLiteral("✈️"),
                                    QStringLiteral("👋🏽"), QStringLiteral("🏖️"),
                                    QStringLiteral("📚"),        QStringLiteral("🎂")};
        // The list is written to the end before the provider is created, so that the provider
        // finds it in the store.
        QCoro::waitFor(store.write(SettingsProvider::recentEmojiKey, recent));
        registry.registerPlugin(PluginRegistry::PreferencesName, &store);
        settings = std::make_unique<SettingsProvider>(registry);
    }
};

} // namespace

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    Preferences preferences;
    EmojiScene scene(40, preferences.settings.get());
    // The recents load asynchronously; they have to be there before the picker opens.
    QCoro::waitFor(EmojiRecents::of(*preferences.settings)->waitLoaded());
    scene.open(s);
    s.capture(&scene.root, QStringLiteral("emoji_popup_below"), 900, 640);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    // With only 52 pixels under the card and 500 over it, the popup has to go above its anchor.
    EmojiScene scene(500, nullptr);
    scene.open(s);
    s.capture(&scene.root, QStringLiteral("emoji_popup_above"), 900, 640);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    EmojiScene scene(40, nullptr);
    scene.open(s);
    QTest::keyClicks(TestSupport::namedChild<EmojiPicker>(
                         TestSupport::topOverlay<QWidget>(scene.popup), "EmojiPicker")
                         ->searchField(),
                     QStringLiteral("heart"));
    // The results may show glyphs that were not drawn before, so the wait is repeated.
    scene.settle(s);
    s.capture(&scene.root, QStringLiteral("emoji_search_results"), 900, 640);
    // setText() replaces the whole earlier search, where typing would add to it. No result is
    // expected, so capture()'s own short wait is enough.
    TestSupport::namedChild<EmojiPicker>(TestSupport::topOverlay<QWidget>(scene.popup),
                                         "EmojiPicker")
        ->searchField()
        ->setText(QStringLiteral("xylophonezz"));
    s.capture(&scene.root, QStringLiteral("emoji_search_empty"), 900, 640);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    EmojiScene scene(40, nullptr);
    scene.open(s);
    EmojiPicker* picker = TestSupport::namedChild<EmojiPicker>(
        TestSupport::topOverlay<QWidget>(scene.popup), "EmojiPicker");
    picker->setSkinTone(EmojiCatalog::SkinTone::Medium);
    TestSupport::namedChild<EmojiGridView>(picker, "EmojiGrid")->scrollToSection(1);
    picker->setSkinTonePanelVisible(true);
    // Comes after the tone, the scrolling and the panel, as these change which glyphs are in view.
    scene.settle(s);
    s.capture(&scene.root, QStringLiteral("emoji_skin_tone"), 900, 640);
});

LUMERA_SCREENSHOT_SCENE([](Screenshots& s) {
    EmojiScene scene(40, nullptr);
    scene.root.show();
    s.settle();
    // The scale is set directly, without a pointer. The picker stays closed here, so
    // EmojiScene::settle(), which looks it up, cannot be used.
    scene.popup->setScale(EmojiPickerPopup::hoverScale);
    s.capture(&scene.root, QStringLiteral("emoji_anchor_hover"), 900, 640);
});
