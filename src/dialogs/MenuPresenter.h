#pragma once

#include "app/UserPreferences.h"
#include "server/DeviceInfo.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

class MenuView;

// The logic of a settings menu: shows and stores the dictation, voice- and
// text-translation languages and the text-translation and reading switches,
// keeps the name of the device model in use, and opens the maker's web site
// or the model's page.
class MenuPresenter : public QObject
{
    Q_OBJECT

public:
    explicit MenuPresenter(MenuView *view);

    void initDatas();
    // Opens the maker's web site (website_url); not configured: nothing opens.
    void onIntoHttpHome();
    void clearDeviceInfo();
    void setDeviceName(QString name);
    // Opens the device model's page when it is an http or https address, else
    // the maker's web site.
    void toUrl();

public slots:
    void onPreferencesChange(UserPreferences references);
    void onGetDeviceInfo(DeviceInfo info);
    void onDictationLanguageChange(int index);
    void onTranslateSrcLanguageChange(int index);
    void onTranslateTarLanguageChange(int index);
    void onTextTranslateLanguageChange(int index);
    void onTextTranslateModeHintOnOff(int checked);
    void onTextReadingModeHintOnOff(int checked);

private:
    void store();
    void openWebsite();

    MenuView *mView;
    UserPreferences mPreferences;
    DeviceInfo mDeviceInfo;
    QTimer mSaveTimer;
};
