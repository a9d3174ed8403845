#pragma once

#include <QString>

// What the menu presenter shows: the four language rows (of the shared language
// tables), the text-translation switch and the device model's name.
class MenuView
{
public:
    virtual void setDictationLanguage(int index) = 0;
    virtual void setTranslateSrcLanguage(int index) = 0;
    virtual void setTranslateTarLanguage(int index) = 0;
    virtual void setTextTranslateLanguage(int index) = 0;
    virtual void setTextTranslateModeHint(bool on) = 0;
    virtual void setDeviceName(QString name) = 0;

protected:
    ~MenuView() = default;
};
