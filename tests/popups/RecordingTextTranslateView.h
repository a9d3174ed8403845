/*
 * A test double for TextTranslateView. getSourceText() returns whatever the test put in source,
 * and isHiddenView() returns hidden. Each setter and toShow() appends a text entry to calls, in
 * order.
 */
#pragma once
// A text translation view that records what its presenter asks of it.

#include "popups/TextTranslateView.h"

#include <QStringList>

class RecordingTextTranslateView : public TextTranslateView
{
public:
    QString source;
    // Starts true, and toShow() only records the call without clearing it, so the view counts as
    // hidden until the test sets the field.
    bool hidden = true;
    QStringList calls;

    QString getSourceText() override { return source; }
    void setSourceTextIsOnlyRead(bool readOnly) override
    {
        // Booleans are written as true or false rather than as numbers.
        calls << QStringLiteral("setSourceTextIsOnlyRead(%1)").arg(readOnly ? "true" : "false");
    }
    void setSourceText(QString text) override { calls << QStringLiteral("setSourceText(%1)").arg(text); }
    void setTargetText(QString text) override { calls << QStringLiteral("setTargetText(%1)").arg(text); }
    void setComboTextTranslateLanguage(int row) override
    {
        calls << QStringLiteral("setComboTextTranslateLanguage(%1)").arg(row);
    }
    // Always row 0, whatever setComboTextTranslateLanguage last recorded.
    int getComboTextTranslateLanguage() override { return 0; }
    void setShowHint(QString text) override { calls << QStringLiteral("setShowHint(%1)").arg(text); }
    void setTranslateStatus(int status) override
    {
        calls << QStringLiteral("setTranslateStatus(%1)").arg(status);
    }
    bool isHiddenView() override { return hidden; }
    void toShow() override { calls << QStringLiteral("toShow"); }
    void setCurrentIpId(int id) override { calls << QStringLiteral("setCurrentIpId(%1)").arg(id); }
};
