#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// The message strip above the sign-in card: error icon, message and a close mark, on the
// error-container colour with a faint error border.
class AuthErrorBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int radius = 12;

    explicit AuthErrorBanner(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message;
    QToolButton* m_close;
};
