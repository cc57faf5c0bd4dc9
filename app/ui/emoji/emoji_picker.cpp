/*
 * Puts a tab bar, a search row, an emoji grid and a floating tone panel together into one widget.
 * Search text, the chosen tone and the recents list are the inputs; rebuild() turns them into grid
 * sections and matching tabs, and typing, a new tone and a late-loading recents list lead back to
 * it. Clicks in the grid and Enter in the search field meet in pick(), which records the emoji and
 * emits its text. warmUp() runs apart from any picker and has the glyph cache draw the first
 * glyphs over several turns of the event loop.
 */
#include "emoji_picker.h"

#include <app/ui/emoji/emoji_category_bar.h>
#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/emoji/emoji_grid_view.h>
#include <app/ui/emoji/emoji_recents.h>
#include <app/ui/emoji/emoji_skin_tone.h>
#include <app/ui/style/style_sheet.h>
#include <app/ui/style/theme.h>

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct PickerStyle {
    static constexpr int headerMargin = 8;
    static constexpr int headerSpacing = 6;
    static constexpr int panelGap = 4;
    static constexpr int searchIconSize = 18;
    // Glyphs drawn ahead for a new picker: the rows a first screen shows.
    static constexpr int warmRows = 9;
    static constexpr int warmColumns = 8;
    // 9 * 8 = 72 glyphs, the limit for recents and the first group together.
    static constexpr int warmGlyphs = warmRows * warmColumns;
    static constexpr int warmSliceMs = 6;
};

// Draws the next few of `texts`, then comes back after the event loop's other work.
void warmSlices(const QPointer<QWidget>& context, const QStringList& texts, int glyphSize,
                int box) {
    // The pointer turns null when the widget is destroyed, which ends the chain of slices.
    if (!context)
        return;
    // True ends the chain and false books another slice. The same full list is passed each time,
    // so skipping what is already drawn is left to the cache.
    if (EmojiGlyphCache::prepare(texts, glyphSize, box, context->devicePixelRatioF(),
                                 PickerStyle::warmSliceMs))
        return;
    // The lambda copies the parameters, because the references end with this call and the timer
    // fires later.
    QTimer::singleShot(0, context, [=] { warmSlices(context, texts, glyphSize, box); });
}

// The colours are read from the palette at the time of the call. The field is 36 high with a
// radius of 18, half of that, so its ends are round.
QString pickerStyleSheet() {
    const Theme::Palette& c = Theme::palette();
    using StyleSheet::color;
    return QStringLiteral(R"(
QLineEdit#EmojiSearch { background: %1; border: none; border-radius: 18px;
  padding: 0 10px 0 4px; min-height: 36px; max-height: 36px; color: %2; }
QLineEdit#EmojiSearch:focus { border: none; padding: 0 10px 0 4px; background: %3; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 2px 2px 0; }
QScrollBar::handle:vertical { background: %4; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: %5; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)")
        .arg(color(c.surfaceContainer), color(c.onSurface), color(c.surfaceContainerHigh),
             color(c.outlineVariant), color(c.outline));
}

// The tab icon of each category, by its Unicode group name.
QString iconOfGroup(int group) {
    // Keys must match EmojiCatalog::groupName() exactly.
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Smileys & Emotion"), QStringLiteral("😀")},
        {QStringLiteral("People & Body"), QStringLiteral("👋")},
        {QStringLiteral("Animals & Nature"), QStringLiteral("🐻")},
        {QStringLiteral("Food & Drink"), QStringLiteral("🍔")},
        {QStringLiteral("Travel & Places"), QStringLiteral("✈️")},
        {QStringLiteral("Activities"), QStringLiteral("⚽")},
        {QStringLiteral("Objects"), QStringLiteral("💡")},
        {QStringLiteral("Symbols"), QStringLiteral("🔣")},
        {QStringLiteral("Flags"), QStringLiteral("🏁")},
    };
    // A group without an entry shows its first emoji; for an empty group, value(0) gives index 0.
    return icons.value(EmojiCatalog::groupName(group),
                       EmojiCatalog::text(EmojiCatalog::groupEmoji(group).value(0)));
}

QIcon searchIcon(qreal dpr) {
    const int size = PickerStyle::searchIconSize;
    // The pixmap is sized in device pixels: at a ratio of 2 it is 36 x 36, while the drawing below
    // keeps to 18 x 18 units.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(Theme::palette().onSurfaceVariant), 1.8, Qt::SolidLine,
                        Qt::RoundCap));
    painter.drawEllipse(QRectF(3, 3, 9.5, 9.5));
    // The handle starts on the lens's rim: centre 7.75 plus 4.75 * 0.707 is about 11.1 on both
    // axes.
    painter.drawLine(QPointF(11.2, 11.2), QPointF(15.5, 15.5));
    return QIcon(pixmap);
}

} // namespace

// The lists are put together during this call and only the drawing is put off, so `recents` need
// not outlive it. Recents that load later are not in the lists.
void EmojiPicker::warmUp(const EmojiPickerConfig& config, EmojiRecents* recents, QWidget* context) {
    QStringList icons;
    // Same condition as in updateTabs(): the clock tab exists only when there are recents.
    if (recents && !recents->items().isEmpty())
        icons.append(QStringLiteral("🕘"));
    for (int g = 0; g < EmojiCatalog::groupCount(); ++g)
        icons.append(iconOfGroup(g));
    // Recents come first because they are the top section of a new picker. With 28 of them, 72 -
    // 28 = 44 places are left for the first group.
    const QList<int> first = recents && !recents->items().isEmpty()
                                 ? recents->items() + EmojiCatalog::groupEmoji(0)
                                 : EmojiCatalog::groupEmoji(0);
    QStringList glyphs;
    for (int emoji : first.mid(0, PickerStyle::warmGlyphs))
        glyphs.append(
            EmojiCatalog::text(EmojiCatalog::withSkinTone(emoji, config.initialSkinTone)));
    const QStringList hand{skinToneSample(config.initialSkinTone)};
    // The guard is captured beside the raw pointer, as the later slices need to notice that the
    // widget has gone.
    QTimer::singleShot(0, context, [=, guard = QPointer<QWidget>(context)] {
        // The box sizes have to equal those used for painting; the tone button, for one, asks for
        // a glyph in a box as wide as itself, glyphSize + padding.
        warmSlices(guard, hand, config.glyphSize, config.glyphSize + EmojiSkinToneButton::padding);
        warmSlices(guard, icons, config.categoryIconSize,
                   config.categoryIconSize + EmojiCategoryBar::iconPadding);
        warmSlices(guard, glyphs, config.glyphSize, config.cellSize);
    });
}

// The tone is read from m_config, not from `config`, which has been moved from by then. This
// relies on m_config being declared before m_tone.
EmojiPicker::EmojiPicker(EmojiPickerConfig config, EmojiRecents* recents, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_recents(recents)
    , m_tone(m_config.initialSkinTone) {
    setStyleSheet(pickerStyleSheet());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_categories = new EmojiCategoryBar(m_config.categoryIconSize, this);
    m_categories->setObjectName(QStringLiteral("EmojiCategoryBar"));
    column->addWidget(m_categories);
    // buildHeader() appends its row to the column, so calling it here is what puts the search row
    // between tabs and grid.
    buildHeader();
    m_grid = new EmojiGridView(m_config.cellSize, m_config.glyphSize, this);
    m_grid->setObjectName(QStringLiteral("EmojiGrid"));
    m_grid->setEmptyText(m_config.noResultsText);
    column->addWidget(m_grid, 1);

    // The panel stays out of the layout, so that it can float over the grid; placeSkinTonePanel()
    // positions it.
    m_tonePanel =
        new EmojiSkinTonePanel(m_config.skinToneTitle, m_config.cellSize, m_config.glyphSize, this);
    m_tonePanel->setObjectName(QStringLiteral("EmojiSkinTonePanel"));
    m_tonePanel->setTone(m_tone);
    m_tonePanel->hide();

    connect(m_categories, &EmojiCategoryBar::tabClicked, this, &EmojiPicker::showCategory);
    connect(m_grid, &EmojiGridView::emojiClicked, this, &EmojiPicker::pick);
    connect(m_grid, &EmojiGridView::currentSectionChanged, this, [this](int section) {
        // Search results are a single section, whose index 0 would otherwise light up the first
        // tab.
        if (!isSearching())
            m_categories->setCurrent(section);
    });
    connect(m_tonePanel, &EmojiSkinTonePanel::toneChosen, this, [this](auto tone) {
        setSkinTone(tone);
        setSkinTonePanelVisible(false);
    });
    // When the list is already loaded, the rebuild at the end of the constructor picks it up.
    if (m_recents && !m_recents->isLoaded())
        connect(m_recents, &EmojiRecents::loaded, this, [this] {
            // A running search is left alone; clearing it rebuilds and brings the recents in.
            if (!isSearching() && hasRecents())
                rebuild(false);
        });
    // Comes last because rebuild() uses the search field, the tabs and the grid.
    rebuild(false);
}

void EmojiPicker::buildHeader() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(PickerStyle::headerMargin, PickerStyle::headerMargin,
                            PickerStyle::headerMargin, PickerStyle::headerMargin / 2);
    row->setSpacing(PickerStyle::headerSpacing);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EmojiSearch"));
    m_search->setPlaceholderText(m_config.searchHint);
    m_search->setClearButtonEnabled(true);
    m_search->setFont(Theme::font(TypeScale::body));
    m_search->addAction(searchIcon(devicePixelRatioF()), QLineEdit::LeadingPosition);
    row->addWidget(m_search, 1);
    m_toneButton = new EmojiSkinToneButton(m_config.glyphSize, this);
    m_toneButton->setObjectName(QStringLiteral("EmojiSkinToneButton"));
    m_toneButton->setToolTip(m_config.skinToneTitle);
    m_toneButton->setTone(m_tone);
    row->addWidget(m_toneButton);
    // Needs the column layout that the constructor installs first.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);

    // Also fires for clear(), so code that empties the field needs no rebuild of its own.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        setSkinTonePanelVisible(false);
        rebuild(false);
    });
    connect(m_search, &QLineEdit::returnPressed, this, &EmojiPicker::pickFirstResult);
    // The panel does not exist yet at this point; the lambda reads the member at the click.
    connect(m_toneButton, &EmojiSkinToneButton::clicked, this,
            [this] { setSkinTonePanelVisible(m_tonePanel->isHidden()); });
}

void EmojiPicker::setSkinTone(EmojiCatalog::SkinTone tone) {
    if (tone == m_tone)
        return;
    // Must be set before rebuild(), which reads it through toned(). The scroll position is kept,
    // since the same emoji stay in place.
    m_tone = tone;
    m_toneButton->setTone(tone);
    m_tonePanel->setTone(tone);
    rebuild(true);
}

// Text of nothing but spaces does not count, so the categories stay on show.
bool EmojiPicker::isSearching() const {
    return !m_search->text().trimmed().isEmpty();
}

void EmojiPicker::setSkinTonePanelVisible(bool visible) {
    m_toneButton->setChecked(visible);
    if (!visible) {
        m_tonePanel->hide();
        return;
    }
    // Placed on each showing, because resizeEvent() skips a hidden panel.
    placeSkinTonePanel();
    m_tonePanel->show();
    m_tonePanel->raise();
}

bool EmojiPicker::hasRecents() const {
    return m_recents && !m_recents->items().isEmpty();
}

QList<int> EmojiPicker::toned(const QList<int>& emoji) const {
    QList<int> result;
    result.reserve(emoji.size());
    for (int e : emoji)
        result.append(EmojiCatalog::withSkinTone(e, m_tone));
    return result;
}

void EmojiPicker::rebuild(bool keepPosition) {
    QList<EmojiGridLayout::Section> sections;
    if (isSearching()) {
        sections.append(
            {m_config.searchResultsTitle, toned(EmojiCatalog::search(m_search->text()))});
    } else {
        // Recents go in as stored, without the current tone; groups and search results pass
        // through toned().
        if (hasRecents())
            sections.append({m_config.recentsTitle, m_recents->items()});
        // Sections and tabs follow the same order, so one index serves both: with recents, group 0
        // is number 1, without them number 0.
        for (int g = 0; g < EmojiCatalog::groupCount(); ++g)
            sections.append({EmojiCatalog::groupName(g), toned(EmojiCatalog::groupEmoji(g))});
    }
    updateTabs();
    m_grid->setSections(std::move(sections), keepPosition);
    // During a search no tab matches the grid, hence -1.
    m_categories->setCurrent(isSearching() ? -1 : m_grid->currentSection());
}

void EmojiPicker::updateTabs() {
    QList<EmojiCategoryBar::Tab> tabs;
    if (hasRecents())
        tabs.append({QStringLiteral("🕘"), m_config.recentsTitle});
    for (int g = 0; g < EmojiCatalog::groupCount(); ++g)
        tabs.append({iconOfGroup(g), EmojiCatalog::groupName(g)});
    m_categories->setTabs(std::move(tabs));
}

void EmojiPicker::showCategory(int tab) {
    setSkinTonePanelVisible(false);
    if (isSearching())
        m_search->clear();
    // Clearing the field has already rebuilt the sections through textChanged, so the category is
    // there to scroll to.
    m_grid->scrollToSection(tab);
    m_categories->setCurrent(tab);
}

void EmojiPicker::pick(int emoji) {
    if (emoji < 0)
        return;
    // The open grid is not rebuilt here, so emoji do not shift under the pointer after a pick.
    if (m_recents)
        m_recents->add(emoji);
    // Emitted last: in the popup this signal leads to the picker being closed.
    emit emojiPicked(EmojiCatalog::text(emoji));
}

void EmojiPicker::pickFirstResult() {
    const auto& sections = m_grid->gridLayout().sections();
    // Enter does nothing outside a search or when nothing was found.
    if (isSearching() && !sections.isEmpty() && !sections.first().items.isEmpty())
        pick(sections.first().items.first());
}

void EmojiPicker::placeSkinTonePanel() {
    const QSize size = m_tonePanel->sizeHint();
    const QRect anchor = m_toneButton->geometry();
    // Line the panel's card, inside its shadow, up with the header's right edge.
    const int shadow = EmojiSkinTonePanel::shadowMargin;
    // The shadow terms cancel out for the card: its right edge lies at width() - 8, so at 310 in a
    // picker 318 wide, and its top 4 below the button. The + 1 is there because QRect::bottom() is
    // the last row inside the rectangle.
    const QPoint topLeft(width() - PickerStyle::headerMargin - size.width() + shadow,
                         anchor.bottom() + 1 + PickerStyle::panelGap - shadow);
    m_tonePanel->setGeometry(QRect(topLeft, size));
}

void EmojiPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_tonePanel->isVisible())
        placeSkinTonePanel();
}

void EmojiPicker::keyPressEvent(QKeyEvent* event) {
    // Escape undoes one thing at a time: the panel, then the search text, then it goes on to the
    // parent, where the popup box closes.
    if (event->key() == Qt::Key_Escape && m_tonePanel->isVisible()) {
        setSkinTonePanelVisible(false);
        return;
    }
    // Tests the raw text instead of isSearching(), so that lone spaces are cleared too.
    if (event->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        m_search->clear();
        return;
    }
    QWidget::keyPressEvent(event);
}
