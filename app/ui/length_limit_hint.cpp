/*
 * Limits a line edit through a validator that trims instead of refusing. The validator hands the
 * kept text to the hint, and the field's textChanged then makes refresh() compare it with the
 * current text. Lengths count UTF-16 units, so one emoji may take two or more.
 */
#include "length_limit_hint.h"

#include <app/ui/style/theme.h>
#include <app/ui/style/type_scale.h>

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>
#include <functional>

namespace {

// Cuts what an edit put past the limit, from the end of the inserted text, and reports it.
class LengthCut : public QValidator {
public:
    LengthCut(const LengthLimitHint* hint, std::function<void(const QString&)> cut, QObject* parent)
        : QValidator(parent)
        , m_hint(hint)
        , m_cut(std::move(cut)) {}

    State validate(QString& input, int& pos) const override {
        const qsizetype over = input.size() - m_hint->maxLength();
        if (over <= 0)
            return Acceptable;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, input);
        // The inserted text ends at the cursor, so the excess goes from just before it: with limit
        // 10, 13 units and the cursor at 8, units 5 to 7 are cut. A cut inside a grapheme steps
        // back to its start.
        graphemes.setPosition(qMax<qsizetype>(0, pos - over));
        if (!graphemes.isAtBoundary())
            graphemes.toPreviousBoundary();
        const int from = int(qMax<qsizetype>(0, graphemes.position()));
        input.remove(from, qMax(0, pos - from));
        pos = from;
        m_cut(input);
        return Acceptable;
    }

private:
    const LengthLimitHint* m_hint;
    std::function<void(const QString&)> m_cut;
};

} // namespace

LengthLimitHint::LengthLimitHint(QLineEdit* field, int maxLength, QWidget* parent)
    : QLabel(parent)
    , m_field(field)
    , m_maxLength(maxLength) {
    setObjectName(QStringLiteral("lengthLimit"));
    setFont(Theme::font(TypeScale::small));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(Theme::palette().textMuted));
    setPalette(p);
    // setValidator() takes no ownership, so the field is made the parent. The limit is read
    // through the hint at each check, so a new one applies from the next edit.
    field->setValidator(new LengthCut(
        this, [this](const QString& kept) { m_cutText = kept; }, field));
    connect(field, &QLineEdit::textChanged, this, &LengthLimitHint::refresh);
    refresh();
}

void LengthLimitHint::setMaxLength(int maxLength) {
    m_maxLength = maxLength;
    refresh();
}

void LengthLimitHint::refresh() {
    const qsizetype length = m_field->text().size();
    // The note of a cut stays until the text changes again.
    const bool cut = !m_cutText.isNull() && m_field->text() == m_cutText;
    const QString count = QStringLiteral("%1/%2").arg(length).arg(m_maxLength);
    setText(cut ? count + QStringLiteral(" · the rest did not fit and was left out") : count);
    // A cut may stop at 199 of 200 to keep a character whole; the note still shows.
    setVisible(cut || length >= m_maxLength);
}
