#include "dialogs/AboutUsDialog.h"
#include "ui_AboutUsDialog.h"

#include "app/Constants.h"
#include "app/Resources.h"
#include "app/ServiceConfig.h"
#include "app/Singleton.h"
#include "dialogs/TranslucentWindowMask.h"
#include "dialogs/WindowPlaceKeeper.h"

namespace {

// One underlined link whose target and text are the web site's address; the
// address is configuration, so it is escaped and never read as markup.
QString websiteLink()
{
    const QString address = ServiceConfig::getInstance().value(ServiceConfig::WebsiteUrl).toHtmlEscaped();
    if (address.isEmpty())
        return QString();
    return QStringLiteral("<p><a href=\"%1\"><span style=\" text-decoration: underline; color:#0000ff;\">%1</span></a></p>")
        .arg(address);
}

} // namespace

AboutUsDialog *AboutUsDialog::getInstance(QWidget *parent)
{
    static std::atomic<AboutUsDialog *> instance{nullptr};
    return lazySingleton(instance, [parent] { return new AboutUsDialog(parent); });
}

AboutUsDialog::AboutUsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutUsDialog)
{
    initResources();
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new WindowPlaceKeeper(this);
    setWindowTitle(QStringLiteral("Velmora"));
    setAttribute(Qt::WA_TranslucentBackground);
    new TranslucentWindowMask(this);
    ui->mTextVersion->setText(QStringLiteral("版本号：%1").arg(APP_VERSION));
    ui->mAboutUsTextHome->setText(websiteLink());
    initView();
}

AboutUsDialog::~AboutUsDialog()
{
    delete ui;
}

void AboutUsDialog::initView()
{
    connect(ui->mButtonClose, &QPushButton::clicked, this, [this] { done(0); });
    connect(ui->mButtonSubmit, &QPushButton::clicked, this, [this] { done(1); });
    ui->mAboutUsTextHome->setOpenExternalLinks(true);
}

void AboutUsDialog::setAppVersion(QString version)
{
    ui->mTextVersion->setText(version);
}

void AboutUsDialog::mousePressEvent(QMouseEvent *event)
{
    mDragger.press(event);
}

void AboutUsDialog::mouseReleaseEvent(QMouseEvent *event)
{
    mDragger.release(this, event);
}

void AboutUsDialog::mouseMoveEvent(QMouseEvent *event)
{
    mDragger.move(this, event);
}
