/*
 * Drives the whole emoji picker with simulated clicks and keys and checks what it shows and
 * reports. PickerWindow opens a picker and reaches its grid, category bar and skin tone controls
 * by object name. Picks are observed through the emojiPicked signal, and what is listed is read
 * from the grid's layout. The tests of recently used emoji add an EmojiRecents list, and some of
 * them keep it in a preference file in a temporary folder that is closed and opened again.
 */
#include <tests/support/named_child.h>
#include <tests/support/test_support.h>

#include <app/providers/settings_provider.h>
#include <app/services/plugin_registry.h>
#include <app/ui/emoji/emoji_category_bar.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/emoji/emoji_grid_view.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_recents.h>
#include <app/ui/emoji/emoji_skin_tone.h>
#include <platform/preferences/settings_preference_store.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <qcoro/qcorotask.h>

using EmojiCatalog::SkinTone;
using Item = EmojiGridLayout::Item;

namespace {

// A picker in a window of the popup's size.
struct PickerWindow {
    // The list of recents is not owned here. Tests declare it, or what holds it, before the
    // window, so that it is destroyed after the picker using it.
    explicit PickerWindow(EmojiRecents* recents = nullptr)
        : picker(new EmojiPicker({}, recents)) {
        picker->resize(318, 372);
        picker->show();
        QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
    }

    EmojiGridView* grid() const {
        return TestSupport::namedChild<EmojiGridView>(picker.get(), "EmojiGrid");
    }
    EmojiCategoryBar* categoryBar() const {
        return TestSupport::namedChild<EmojiCategoryBar>(picker.get(), "EmojiCategoryBar");
    }
    EmojiSkinToneButton* skinToneButton() const {
        return TestSupport::namedChild<EmojiSkinToneButton>(picker.get(), "EmojiSkinToneButton");
    }
    EmojiSkinTonePanel* skinTonePanel() const {
        return TestSupport::namedChild<EmojiSkinTonePanel>(picker.get(), "EmojiSkinTonePanel");
    }
    // Searching, changing the tone or loading recents can change the sections, so the layout is
    // asked for afresh on each use.
    const EmojiGridLayout& layout() const { return grid()->gridLayout(); }

    // Gives -1 when there is no such section, which tests also use to check that one is absent.
    int sectionNamed(const QString& title) const {
        for (int s = 0; s < layout().sections().size(); ++s)
            if (layout().sections()[s].title == title)
                return s;
        return -1;
    }

    QStringList textsOf(int section) const {
        QStringList texts;
        // value() answers an index out of range, such as the -1 of sectionNamed(), with an empty
        // section, so the result is then an empty list.
        for (int emoji : layout().sections().value(section).items)
            texts.append(EmojiCatalog::text(emoji));
        return texts;
    }

    // Brings an item into view and clicks the middle of its cell.
    void click(Item item) const {
        const QRect cell = layout().cellRect(item);
        // Scrolls the cell to about 40 pixels below the upper edge; the scroll bar limits the
        // value near either end. visualRect() depends on the scroll position, so it is read only
        // afterwards.
        grid()->verticalScrollBar()->setValue(cell.top() - 40);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(item).center());
    }

    std::unique_ptr<EmojiPicker> picker;
};

// The folder is deleted together with this object, so it has to outlive the stores that use the
// path.
struct Preferences {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("preferences.ini")); }
};

// The settings store over one machine's preference file, as the app builds it.
class MachineSettings {
public:
    // The store is registered before the provider is built on the registry. It is only referred
    // to, so the caller keeps it alive for as long as this object.
    explicit MachineSettings(PreferenceStore& store) {
        m_registry.registerPlugin(PluginRegistry::PreferencesName, &store);
        m_settings = std::make_unique<SettingsProvider>(m_registry);
    }
    SettingsProvider& settings() { return *m_settings; }

private:
    // Declared before the provider, so it is destroyed after it.
    PluginRegistry m_registry;
    std::unique_ptr<SettingsProvider> m_settings;
};

// Builds the lists to be stored or expected from UTF-8 literals.
QStringList texts(std::initializer_list<const char*> utf8) {
    QStringList list;
    for (const char* t : utf8)
        list.append(QString::fromUtf8(t));
    return list;
}

} // namespace

class TestEmojiPicker : public QObject {
    Q_OBJECT

private slots:
    void browsesEveryCategoryInOrder() {
        PickerWindow window;
        // Without recents the sections are exactly the catalog's groups, so a section index is
        // also a group index. Other tests build on this.
        QCOMPARE(window.layout().sections().size(), EmojiCatalog::groupCount());
        QCOMPARE(window.categoryBar()->tabs().size(), EmojiCatalog::groupCount());
        QCOMPARE(window.layout().sections().first().title, QStringLiteral("Smileys & Emotion"));
        QCOMPARE(window.layout().sections().last().title, QStringLiteral("Flags"));
        QCOMPARE(window.layout().columns(), 8);
        QCOMPARE(window.picker->searchField()->placeholderText(), QStringLiteral("Search"));
        QCOMPARE(window.picker->skinTone(), SkinTone::Neutral);
    }

    void clickOnACellReportsItsEmojiOnce_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << QStringLiteral("Smileys & Emotion") << 0;
        // With 8 columns, index 10 is row 1, column 2, counted from 0.
        QTest::newRow("second row, third column") << QStringLiteral("Smileys & Emotion") << 10;
        QTest::newRow("far down") << QStringLiteral("Flags") << 50;
    }

    void clickOnACellReportsItsEmojiOnce() {
        QFETCH(QString, section);
        QFETCH(int, index);
        PickerWindow window;
        QSignalSpy picked(window.picker.get(), &EmojiPicker::emojiPicked);
        const int s = window.sectionNamed(section);
        const int columns = window.layout().columns();
        // The cell's place worked out from the grid's rules, not asked of the view.
        const QRect body = window.layout().bodyRect(s);
        // 36 is the cell size and 18 half of it. Index 10 gives a centre 90 pixels right of and 54
        // below the body's corner.
        const QPoint centre(body.left() + (index % columns) * 36 + 18,
                            body.top() + (index / columns) * 36 + 18);
        window.grid()->verticalScrollBar()->setValue(centre.y() - 100);
        // Uses the value the scroll bar really took: for a cell near the top, centre.y() - 100 is
        // negative and is limited to 0.
        const QPoint inView = centre - QPoint(0, window.grid()->verticalScrollBar()->value());
        QTest::mouseClick(window.grid()->viewport(), Qt::LeftButton, {}, inView);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(),
                 EmojiCatalog::text(EmojiCatalog::groupEmoji(s)[index]));
    }

    void drawsOnlyTheGlyphsNearTheView() {
        // The cache is shared by all pickers of the process, so glyphs drawn in earlier tests
        // would otherwise count as drawn here.
        EmojiGlyphCache::clear();
        PickerWindow window;
        QVERIFY(TestSupport::waitUntil([&] { return window.grid()->glyphsReady(); }));
        const qreal dpr = window.grid()->viewport()->devicePixelRatioF();
        const auto cached = [&](int emoji) {
            // Looks a glyph up by text, sizes and pixel ratio. These have to match what the grid
            // asks for, or the glyph would not be found although it was drawn.
            return EmojiGlyphCache::contains(EmojiCatalog::text(emoji), 24, 36, dpr);
        };
        QVERIFY(cached(EmojiCatalog::groupEmoji(0).first()));
        const QList<int>& flags = EmojiCatalog::groupEmoji(EmojiCatalog::groupCount() - 1);
        // The last flag lies far below the first view, so its glyph must not have been made yet.
        QVERIFY(!cached(flags.last()));
        EmojiCategoryBar* bar = window.categoryBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->tabRect(EmojiCatalog::groupCount() - 1).center());
        // The jump to the last section brings new cells into view, whose glyphs have to be waited
        // for again.
        QVERIFY(TestSupport::waitUntil([&] { return window.grid()->glyphsReady(); }));
        QVERIFY(cached(flags.first()));
    }

    void pressAndReleaseOnDifferentCellsPicksNothing() {
        PickerWindow window;
        QSignalSpy picked(window.picker.get(), &EmojiPicker::emojiPicked);
        QWidget* viewport = window.grid()->viewport();
        // Press and release land on neighbouring cells, as when the user moves away to cancel a
        // pick.
        QTest::mousePress(viewport, Qt::LeftButton, {}, window.grid()->visualRect({0, 0}).center());
        QTest::mouseRelease(viewport, Qt::LeftButton, {},
                            window.grid()->visualRect({0, 1}).center());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(3, 10)); // title, no cell
        QCOMPARE(picked.count(), 0);
    }

    void searchesByNameAndKeyword_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << QStringLiteral("rocket") << QStringLiteral("🚀");
        QTest::newRow("keyword only") << QStringLiteral("smile") << QStringLiteral("😃");
        QTest::newRow("two words, any case")
            << QStringLiteral("Green HEART") << QStringLiteral("💚");
    }

    void searchesByNameAndKeyword() {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        PickerWindow window;
        QTest::keyClicks(window.picker->searchField(), query);
        // Read straight after typing with no wait, so the search has to take effect with the
        // keystrokes. Its results replace all categories by a single section.
        QCOMPARE(window.layout().sections().size(), 1);
        QCOMPARE(window.layout().sections().first().title, QStringLiteral("Search Results"));
        QVERIFY(window.textsOf(0).contains(expected));
        // Search results belong to no category, so no tab is marked.
        QCOMPARE(window.categoryBar()->current(), -1);
        // Enter picks the first result.
        QSignalSpy picked(window.picker.get(), &EmojiPicker::emojiPicked);
        QTest::keyClick(window.picker->searchField(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(), window.textsOf(0).first());
    }

    void searchWithoutResultsShowsAnEmptySection() {
        PickerWindow window;
        QTest::keyClicks(window.picker->searchField(), QStringLiteral("xylophonezz"));
        // The section stays although nothing was found, which leaves the grid a place for its
        // message.
        QCOMPARE(window.layout().sections().size(), 1);
        QVERIFY(window.layout().sections().first().items.isEmpty());
        QSignalSpy picked(window.picker.get(), &EmojiPicker::emojiPicked);
        QTest::keyClick(window.picker->searchField(), Qt::Key_Return);
        QCOMPARE(picked.count(), 0);
        // Clearing the search brings the categories back.
        window.picker->searchField()->clear();
        QCOMPARE(window.layout().sections().size(), EmojiCatalog::groupCount());
    }

    void categoryTabScrollsToItsSection() {
        PickerWindow window;
        // Starts from a search so that the click on the tab has to clear it first; the section to
        // scroll to does not exist until the categories are back.
        QTest::keyClicks(window.picker->searchField(), QStringLiteral("cat"));
        EmojiCategoryBar* bar = window.categoryBar();
        const int flags = EmojiCatalog::groupCount() - 1;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(flags).center());
        QVERIFY(window.picker->searchField()->text().isEmpty());
        QCOMPARE(window.grid()->currentSection(), flags);
        QCOMPARE(bar->current(), flags);
        // Scrolling back moves the current tab along.
        window.grid()->verticalScrollBar()->setValue(window.layout().sectionTop(2) + 40);
        QCOMPARE(bar->current(), 2);
    }

    void skinToneAppliesToEmojiThatTakeOne() {
        PickerWindow window;
        QCOMPARE(window.skinTonePanel()->title(), QStringLiteral("Skin Tone"));
        QVERIFY(window.skinTonePanel()->isHidden());
        QTest::mouseClick(window.skinToneButton(), Qt::LeftButton);
        EmojiSkinTonePanel* panel = window.skinTonePanel();
        QVERIFY(panel->isVisible());
        // Choosing an option both sets the tone and closes the panel.
        QTest::mouseClick(panel, Qt::LeftButton, {},
                          panel->optionRect(SkinTone::MediumDark).center());
        QVERIFY(panel->isHidden());
        QCOMPARE(window.picker->skinTone(), SkinTone::MediumDark);

        const QStringList people =
            window.textsOf(window.sectionNamed(QStringLiteral("People & Body")));
        QVERIFY(people.contains(QStringLiteral("👋🏾")));
        // The list compares whole strings, so 👋🏾 does not count as 👋. The toned emoji replaces the
        // plain one and is not added beside it.
        QVERIFY(!people.contains(QStringLiteral("👋")));
        QVERIFY(people.contains(QStringLiteral("🧑🏾‍💻")));
        // Emoji without tones stay as they are.
        QVERIFY(window.textsOf(0).contains(QStringLiteral("😀")));

        // The toned emoji is what a click reports, in search results too.
        QTest::keyClicks(window.picker->searchField(), QStringLiteral("waving hand"));
        // Search itself finds only the untoned hand; the chosen tone is applied to the result.
        QCOMPARE(window.textsOf(0).first(), QStringLiteral("👋🏾"));
        QSignalSpy picked(window.picker.get(), &EmojiPicker::emojiPicked);
        window.click({0, 0});
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(), QStringLiteral("👋🏾"));
    }

    void recentsComeFirstMostRecentFirst() {
        // Built without settings, so the list lives in memory only.
        EmojiRecents recents(nullptr);
        PickerWindow window(&recents);
        QCOMPARE(window.sectionNamed(QStringLiteral("Recently Used")), -1);
        QSignalSpy picked(window.picker.get(), &EmojiPicker::emojiPicked);
        // Picks A, B and A again. The repeat moves A to the front and adds no second entry, so the
        // list is A, B. The open picker must not insert a section for the recents meanwhile, or
        // {0, 0} would mean another cell.
        window.click({0, 3});
        window.click({0, 0});
        window.click({0, 3});
        QCOMPARE(picked.count(), 3);
        QCOMPARE(recents.items().size(), 2);
        QCOMPARE(EmojiCatalog::text(recents.items()[0]), picked[2].first().toString());
        QCOMPARE(EmojiCatalog::text(recents.items()[1]), picked[1].first().toString());

        // A picker opened later lists them first, with their own tab.
        PickerWindow next(&recents);
        QCOMPARE(next.layout().sections().first().title, QStringLiteral("Recently Used"));
        QCOMPARE(next.textsOf(0),
                 (QStringList{picked[2].first().toString(), picked[1].first().toString()}));
        // The recents add one tab in front, so the tabs of the categories move up by one.
        QCOMPARE(next.categoryBar()->tabs().size(), EmojiCatalog::groupCount() + 1);
        QCOMPARE(next.categoryBar()->current(), 0);
    }

    void recentsKeepTheNewestUpToTheLimit() {
        EmojiRecents recents(nullptr);
        const QList<int>& smileys = EmojiCatalog::groupEmoji(0);
        // Adds the indexes 0 to maxCount + 4. The five oldest, 0 to 4, drop out, which leaves
        // smileys[5] as the last.
        for (int i = 0; i < EmojiRecents::maxCount + 5; ++i)
            recents.add(smileys[i]);
        QCOMPARE(recents.items().size(), EmojiRecents::maxCount);
        QCOMPARE(recents.items().first(), smileys[EmojiRecents::maxCount + 4]);
        QCOMPARE(recents.items().last(), smileys[5]);
    }

    void recentsPersistInThePreferenceStore() {
        Preferences preferences;
        QStringList picks;
        {
            // The scope closes the picker, settings and store before the second half, so the list
            // there can only come from the file.
            SettingsPreferenceStore store(preferences.path());
            MachineSettings machine(store);
            EmojiRecents* recents = EmojiRecents::of(machine.settings());
            QCOMPARE(EmojiRecents::of(machine.settings()), recents); // one list per store
            // Waits before opening the picker, so that a list arriving late cannot shift its
            // sections between the clicks.
            QCoro::waitFor(recents->waitLoaded());
            PickerWindow window(recents);
            QSignalSpy picked(window.picker.get(), &EmojiPicker::emojiPicked);
            window.picker->setSkinTone(SkinTone::Light);
            window.click({window.sectionNamed(QStringLiteral("People & Body")), 0});
            window.click({window.sectionNamed(QStringLiteral("Flags")), 10});
            QCOMPARE(picked.count(), 2);
            // Newest first, the reverse of the order of picking.
            picks = {picked[1].first().toString(), picked[0].first().toString()};
            // The recents keep the toned form that was picked, not its base.
            QVERIFY(picks[1].contains(QStringLiteral("🏻")));
            // Wait for the write to reach the file.
            const auto stored = QCoro::waitFor(store.read(SettingsProvider::recentEmojiKey));
            QVERIFY(stored.has_value());
        }
        SettingsPreferenceStore reopened(preferences.path());
        const auto stored = QCoro::waitFor(reopened.read(SettingsProvider::recentEmojiKey));
        // The stored value is a plain list of emoji texts, not table indexes, so it does not
        // depend on the order of the table.
        QCOMPARE(stored.value_or(QVariant()).toStringList(), picks);
        MachineSettings machine(reopened);
        EmojiRecents* recents = EmojiRecents::of(machine.settings());
        QCoro::waitFor(recents->waitLoaded());
        PickerWindow window(recents);
        QCOMPARE(window.layout().sections().first().title, QStringLiteral("Recently Used"));
        QCOMPARE(window.textsOf(0), picks);
    }

    void recentsReadLaterShowUpInAnOpenPicker() {
        Preferences preferences;
        {
            SettingsPreferenceStore store(preferences.path());
            // Writes the list directly and closes the store, as if left by an earlier run.
            QCoro::waitFor(store.write(SettingsProvider::recentEmojiKey, texts({"🎉", "🚀"})));
        }
        SettingsPreferenceStore store(preferences.path());
        MachineSettings machine(store);
        EmojiRecents* recents = EmojiRecents::of(machine.settings());
        PickerWindow window(recents); // opened before the list is read
        // Loading finishes while the picker is already open, and the new section has to appear in
        // front of the others. How long that takes is not fixed, hence the wait.
        QVERIFY(TestSupport::waitUntil(
            [&] { return window.sectionNamed(QStringLiteral("Recently Used")) == 0; }));
        QCOMPARE(window.textsOf(0), texts({"🎉", "🚀"}));
    }

    void unknownStoredRecentsAreDropped() {
        Preferences preferences;
        {
            SettingsPreferenceStore store(preferences.path());
            // Of the six texts, two are no emoji, one is a duplicate and "☺" lacks its variation
            // selector, so the catalog does not know it. 🎉 and 🇩🇪 remain, in the stored order.
            QCoro::waitFor(store.write(SettingsProvider::recentEmojiKey,
                                       texts({"🎉", "not an emoji", "", "🎉", "☺", "🇩🇪"})));
        }
        SettingsPreferenceStore store(preferences.path());
        MachineSettings machine(store);
        EmojiRecents* recents = EmojiRecents::of(machine.settings());
        QCoro::waitFor(recents->waitLoaded());
        QStringList loaded;
        for (int emoji : recents->items())
            loaded.append(EmojiCatalog::text(emoji));
        QCOMPARE(loaded, texts({"🎉", "🇩🇪"}));
    }
};

// Widgets need a full QApplication, unlike the catalog and layout tests.
QTEST_MAIN(TestEmojiPicker)
#include "tst_emoji_picker.moc"
