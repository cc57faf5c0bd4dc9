/*
 * Builds the window's view tree over the stores and keeps it in step with the sign-in state. MyApp
 * first picks its content, either the startup error or an AuthWrapper on a new StoreScope, then
 * lays the overlay host over it and connects the backup and database services. Their reports
 * appear as snack bars or as a problem view that hides the content. That view starts a search for
 * the newest backup, which enables the restore button when it finds one; restoring or going on
 * brings the content back. The coroutines hold a QPointer to the window, which may be destroyed
 * while they wait.
 */
#include "main.h"

#include <app/providers/store_scope.h>

#include <app/account/browser_sign_in_dialog.h>
#include <app/auth/auth_screen.h>
#include <app/ical/calendar_file_actions.h>
#include <app/providers/auth_provider.h>
#include <app/providers/calendars_provider.h>
#include <app/providers/events_provider.h>
#include <app/providers/settings_provider.h>
#include <app/screens/calendar_screen.h>
#include <app/services/backup_service.h>
#include <app/services/document_database.h>
#include <app/services/google_sign_in.h>
#include <app/services/plugin_registry.h>
#include <app/ui/overlay_host.h>
#include <app/ui/snackbar_helper.h>
#include <app/ui/style/theme.h>
#include <app/utils/errors.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int problemTextWidth = 560;
// Long enough to read twice: it tells why nothing the user does will be kept.
constexpr int readOnlyNoticeMs = 15000;

// Sized here: a box layout would measure the wrapped lines at its own, wider width.
void setProblemText(QLabel* label, const QString& text) {
    // The text goes in first, since the height is measured from the text, font and word wrap the
    // label has at that moment. The size is then fixed, so a later text must come through here as
    // well.
    label->setText(text);
    label->setFixedSize(problemTextWidth, label->heightForWidth(problemTextWidth));
}

// One centred, wrapped, selectable line of a full-window problem view (to copy a path).
QLabel* addProblemText(QWidget* view, const QString& text, const QFont& font, QRgb color) {
    auto* label = new QLabel(view);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Called only after the font and word wrap are set, because both decide the measured height.
    setProblemText(label, text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    // The cast relies on `view` having a box layout before the first text is added.
    static_cast<QBoxLayout*>(view->layout())->addWidget(label, 0, Qt::AlignHCenter);
    return label;
}

// A full-window view that names a problem with the user's data: a title, the cause, a note.
QWidget* buildProblemView(QWidget* parent, const QString& title, const QString& message,
                          const QString& note) {
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    // Only the stretch above the texts is added here. The caller adds the one below, after any
    // buttons of its own, and the two together centre the column.
    column->addStretch();
    addProblemText(view, title, Theme::font(TypeScale::headline, QFont::Bold),
                   Theme::palette().onSurface);
    column->addSpacing(12);
    addProblemText(view, message, Theme::font(TypeScale::bodyLarge), Theme::palette().onSurface)
        ->setObjectName(QStringLiteral("StartupErrorMessage"));
    column->addSpacing(8);
    addProblemText(view, note, Theme::font(TypeScale::body), Theme::palette().onSurfaceVariant);
    return view;
}

} // namespace

AuthWrapper::AuthWrapper(StoreScope& stores, QWidget* parent)
    : QWidget(parent)
    , m_stores(stores) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_stores.auth(), &AuthProvider::changed, this, &AuthWrapper::rebuild);
    rebuild();
}

void AuthWrapper::rebuild() {
    const bool signedIn = m_stores.auth().user().has_value();
    // The null check lets the first call through: m_signedIn starts as false, so with nobody
    // signed in the comparison alone would return before any screen was built.
    if (m_screen && signedIn == m_signedIn)
        return; // the screen itself follows the store; only a sign-in change swaps it
    // Dialogs, menus and alerts of the signed-in screen go with it.
    if (m_screen && m_signedIn)
        if (OverlayHost* host = OverlayHost::of(this))
            host->closeAll();
    m_signedIn = signedIn;
    // Deletion waits for the event loop, so that code of the old screen still on the call stack
    // can finish first.
    if (m_screen)
        m_screen->deleteLater();
    if (signedIn)
        m_screen = new CalendarScreen(m_stores, this);
    else
        m_screen = new AuthScreen(m_stores.auth(), this);
    layout()->addWidget(m_screen);
    m_screen->show();
}

MyApp::MyApp(PluginRegistry& registry, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(title);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With a startup error no stores are made: m_stores and m_wrapper stay null, and later code
    // has to test for that before it uses them.
    if (!registry.startupError().isEmpty()) {
        m_content = buildStartupError(registry.startupError());
    } else {
        m_stores = std::make_unique<StoreScope>(registry);
        m_wrapper = new AuthWrapper(*m_stores, this);
        m_content = m_wrapper;
    }
    layout->addWidget(m_content);
    // Created after the content, so that it stacks above it. It is not in the layout; resizeEvent
    // gives it the window's size.
    m_overlay = new OverlayHost(this);
    m_backups = registry.get<BackupService>(PluginRegistry::BackendCoreName);
    if (m_backups)
        connect(m_backups, &BackupService::backupSkipped, this,
                [this](const QString& reason) { showErrorSnackBar(this, reason); });
    if (auto* database = registry.get<DocumentDatabase>(PluginRegistry::DocumentDatabaseName);
        database && m_stores) {
        // The signals report what happens from here on. The checks below them catch a state the
        // database had already reached before this window was connected.
        connect(database, &DocumentDatabase::damaged, this, &MyApp::showDamage);
        connect(database, &DocumentDatabase::notice, this, [this](const QString& message) {
            showAppSnackBar(this, message, QColor::fromRgba(Theme::palette().inverseSurface), 6000);
        });
        if (!database->readOnly().isEmpty())
            showAppSnackBar(this, database->readOnly(),
                            QColor::fromRgba(Theme::palette().inverseSurface), readOnlyNoticeMs);
        // Damage goes before missing data, as only one problem view can be open.
        if (!database->damage().isEmpty())
            showDamage(database->damage());
        else if (m_backups && !m_backups->missingData().isEmpty())
            showMissing(m_backups->missingData());
    }
    if (auto* google = registry.get<GoogleSignIn>(PluginRegistry::GoogleSignInName))
        BrowserSignInDialog::attach(*google, *m_overlay);
}

// QWidget's destructor deletes the remaining children only after the members of MyApp, m_stores
// among them, are gone. The wrapper keeps a reference to the stores, so the views are deleted by
// hand here. m_fileActions is null until the first import, and deleting null does nothing.
MyApp::~MyApp() {
    // Views go before the stores they read.
    delete m_fileActions;
    delete m_overlay;
    delete m_content;
}

// The list is taken by value: the coroutine keeps its own copy, while a reference could dangle
// once the caller goes on during the first wait.
QCoro::Task<> MyApp::importCalendarFiles(QStringList paths) {
    QPointer self(this);
    if (!m_stores || !m_stores->auth().user()) {
        showErrorSnackBar(this, QStringLiteral("Sign in to import calendar files"));
        co_return;
    }
    // Made on the first import and kept for the following ones.
    if (!m_fileActions)
        m_fileActions = new CalendarFileActions(*m_stores, this);
    for (const QString& path : paths) {
        auto import = m_fileActions->importFile(path);
        co_await import;
        // The window may have been destroyed during the wait. `self` is tested first because
        // m_fileActions is itself a member of the window.
        if (!self || !m_fileActions)
            co_return;
    }
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

QWidget* MyApp::buildStartupError(const QString& message) {
    QWidget* view = buildProblemView(
        this, QStringLiteral("Lumera cannot open your data"), message,
        QStringLiteral("Lumera has not changed your events. Quit Lumera, check the file or the "
                       "folder, and start it again."));
    view->setObjectName(QStringLiteral("StartupError"));
    static_cast<QBoxLayout*>(view->layout())->addStretch();
    return view;
}

void MyApp::showDamage(const QString& message) {
    showDataProblem(
        QStringLiteral("DamagedData"), QStringLiteral("Your data file is damaged"), message,
        QStringLiteral("So that nothing more is lost, changes are not saved. Put the newest "
                       "backup in its place (the damaged file is kept aside), or go on read-only "
                       "to look at and copy what is left."),
        QStringLiteral("Go on read-only"));
}

void MyApp::showMissing(const QString& message) {
    showDataProblem(QStringLiteral("MissingData"), QStringLiteral("Your data file is missing"),
                    message,
                    QStringLiteral("Put the newest backup in its place, or go on with the empty "
                                   "calendar. Until a backup is restored, Lumera takes no new "
                                   "backup, so the ones you have stay as they are."),
                    QStringLiteral("Go on with an empty calendar"));
}

void MyApp::showDataProblem(const QString& name, const QString& heading, const QString& message,
                            const QString& note, const QString& goOn) {
    // While one problem view is open, a further report is dropped, so the buttons and texts on
    // screen keep belonging to the first one.
    if (m_damageView)
        return;
    m_damageView = buildProblemView(this, heading, message, note);
    m_damageView->setObjectName(name);
    auto* column = static_cast<QBoxLayout*>(m_damageView->layout());
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_restoreButton = new QPushButton(QStringLiteral("Looking for a backup..."), m_damageView);
    m_restoreButton->setObjectName(QStringLiteral("RestoreBackupButton"));
    m_restoreButton->setEnabled(false); // until a backup is known to exist
    auto* readOnly = new QPushButton(goOn, m_damageView);
    readOnly->setObjectName(QStringLiteral("ReadOnlyButton"));
    buttons->addWidget(m_restoreButton);
    buttons->addWidget(readOnly);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addSpacing(8);
    // Empty until findLatestBackup has a comparison to show; setProblemText then measures the
    // label again for the new text.
    m_backupComparison = addProblemText(m_damageView, QString(), Theme::font(TypeScale::body),
                                        Theme::palette().onSurfaceVariant);
    m_backupComparison->setObjectName(QStringLiteral("BackupComparison"));
    column->addStretch();
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { restoreLatestBackup(); });
    connect(readOnly, &QPushButton::clicked, this, &MyApp::closeDamageView);
    m_content->hide();
    layout()->addWidget(m_damageView);
    // The problem view is younger than the overlay host and would otherwise cover it.
    m_overlay->raise();
    // Comes last because it writes to the button and the label made above, and does so at once
    // when there is no backup service. A QCoro task starts when called and runs on after the
    // returned object is dropped.
    findLatestBackup();
}

void MyApp::closeDamageView() {
    // The view can already be closed here: the user may press the go-on button while a restore is
    // running, and the restore closes the view again when it ends.
    if (!m_damageView)
        return;
    m_damageView->deleteLater();
    // Plain pointers have to be cleared by hand, and a null m_damageView also tells a waiting
    // findLatestBackup that its labels are no longer wanted. m_restoreButton is a QPointer and
    // clears itself once the button is deleted.
    m_damageView = nullptr;
    m_backupComparison = nullptr;
    m_content->show();
}

QCoro::Task<> MyApp::findLatestBackup() {
    if (!m_backups) {
        m_restoreButton->setText(QStringLiteral("No backup yet"));
        co_return;
    }
    QPointer self(this);
    auto latest = m_backups->latestBackup();
    const QString backup = co_await latest;
    // During the wait the window may have gone or the view may have been closed; the button must
    // not be touched in either case.
    if (!self || !self->m_damageView)
        co_return;
    if (backup.isEmpty()) {
        self->m_restoreButton->setText(QStringLiteral("No backup yet"));
        co_return;
    }
    self->m_restoreButton->setText(QStringLiteral("Restore the latest backup"));
    self->m_restoreButton->setEnabled(true);
    self->m_restoreButton->setToolTip(backup);
    // The restore is offered before this second wait, so the user need not wait for the comparison
    // to use it.
    auto describe = self->m_backups->describeLatestBackup();
    const QString comparison = co_await describe;
    if (self && self->m_damageView)
        setProblemText(self->m_backupComparison, comparison);
}

QCoro::Task<> MyApp::restoreLatestBackup() {
    QPointer self(this);
    // Disabled while the restore runs, so that a second click cannot start another one.
    m_restoreButton->setEnabled(false);
    try {
        auto restore = m_backups->restoreLatestBackup();
        const QString aside = co_await restore;
        if (!self)
            co_return;
        self->closeDamageView();
        showAppSnackBar(self,
                        QStringLiteral("Your data was restored from the newest backup. The "
                                       "file it replaced is kept as %1.")
                            .arg(aside),
                        QColor::fromRgba(Theme::palette().inverseSurface), 6000);
    } catch (const std::exception& e) {
        // A failure can also arrive after the window is gone, when there is nowhere left to show
        // it.
        if (!self)
            co_return;
        showErrorSnackBar(self, QStringLiteral("Could not restore the backup: ") + errorText(e));
        // Null when the user went on and the view was deleted during the restore; otherwise the
        // button is enabled for another try.
        if (self->m_restoreButton)
            self->m_restoreButton->setEnabled(true);
    }
}
