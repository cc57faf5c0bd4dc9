#pragma once

#include <QLabel>

class QLineEdit;

// The line under a text field that shows its length limit once the text reaches it
// ("200/200"), and says so when typed or pasted text went past it and the rest was left
// out. The field stops at the limit between two characters as the user sees them.
class LengthLimitHint : public QLabel {
    Q_OBJECT
public:
    LengthLimitHint(QLineEdit* field, int maxLength, QWidget* parent = nullptr);

    int maxLength() const { return m_maxLength; }
    // A longer text stored earlier is kept whole: the limit grows to it.
    void setMaxLength(int maxLength);

private:
    void refresh();

    QLineEdit* m_field;
    int m_maxLength;
    QString m_cutText; // what the last edit that went past the limit kept
};
