#pragma once

#include <QString>

// What TextTranslatePresenter drives of the text translation window. The
// window builds its form before it creates the presenter: the presenter sets
// the combo and asks whether the window is hidden while it is being built.
// Operations keep their order; the presenter never deletes its view.
class TextTranslateView
{
public:
    virtual QString getSourceText() = 0;
    virtual void setSourceTextIsOnlyRead(bool readOnly) = 0;
    // Shows a new selection and has it translated.
    virtual void setSourceText(QString text) = 0;
    // Clears the status; shows the text while the source box is not empty.
    virtual void setTargetText(QString text) = 0;
    virtual void setComboTextTranslateLanguage(int row) = 0;
    virtual int getComboTextTranslateLanguage() = 0;
    virtual void setShowHint(QString text) = 0;
    // 0 cleared, 1 translating, 2 failed, 3 copied; any other value changes nothing.
    virtual void setTranslateStatus(int status) = 0;
    virtual bool isHiddenView() = 0;
    // Shows the window where the selection toolbar was last shown.
    virtual void toShow() = 0;
    virtual void setCurrentIpId(int id) = 0;
};
