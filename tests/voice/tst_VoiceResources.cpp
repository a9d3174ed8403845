/*
 * Checks the voice windows' pictures in the registered resource tree. Each named path, with the
 * meter templates expanded, must load into a non-null QImage, and a recursive walk of ":/res" must
 * decode every SVG and PNG it finds. Two more slots check that the two face pictures are missing
 * and that nothing exists under ":/zh_res". initTestCase runs before every other slot and calls
 * initResources, so the later slots all read the same tree.
 */
#include "VelmoraTest.h"

#include "app/Resources.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QtTest>

// The pictures the voice windows name: every ":/res/" path of their forms and
// code is in the resource tree and draws (through the image plugins, as the
// style sheets draw it), except the bar's two face pictures, which are absent
// by design; no ":/zh_res/" picture exists at all.
class tst_VoiceResources : public QObject
{
    Q_OBJECT

private:
    // Paths with "%1" stand for the meter levels 0 to 12.
    static QStringList namedPaths()
    {
        // Thirty-nine fixed paths plus two meter templates; after expansion the list holds 39 + 2
        // × 13 = 65 paths.
        const QStringList named{
            ":/res/14voice_search/voice_search_bar3.svg",
            ":/res/14voice_search/voice_search_bk_hover.svg",
            ":/res/14voice_search/voice_search_bk_normal.svg",
            ":/res/14voice_search/voice_search_btn_mic_blue/voice_search_btn_mic_blue%1.svg",
            ":/res/14voice_search/voice_search_btn_mic_white/voice_search_btn_mic_white%1.svg",
            ":/res/14voice_search/voice_search_text_cantonese.svg",
            ":/res/14voice_search/voice_search_text_chinese.svg",
            ":/res/14voice_search/voice_search_text_chuan.svg",
            ":/res/14voice_search/voice_search_text_english.svg",
            ":/res/14voice_search/voice_translation_to_word_mic.svg",
            ":/res/14voice_search/voice_translation_to_word_mic1.svg",
            ":/res/15dictation/dictation_panel_background1_hover.svg",
            ":/res/15dictation/dictation_panel_background1_normal.svg",
            ":/res/15dictation/dictation_text_chuan.svg",
            ":/res/15dictation/dictation_text_english.svg",
            ":/res/15dictation/dictation_text_speak.svg",
            ":/res/15dictation/dictation_text_yf.svg",
            ":/res/15dictation/dictation_text_yj.svg",
            ":/res/15dictation/dictation_text_zf.svg",
            ":/res/15dictation/dictation_text_zj.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_background_on.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_bar3.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_btn_arrow3_normal.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_btn_cancel.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_btn_edit2_normal.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_btn_lang_normal.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_btn_send_normal.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_btn_submit.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_frame_hover.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_frame_lang.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_frame_selected.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_line.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_text_speak1.svg",
            ":/res/16voice_translation_to_word/voice_translation_to_word_text_speak2.svg",
            ":/res/18text_translation_pop_up/translation_gendu_l_normal.svg",
            ":/res/3app_setting/app_setting_btn_arrow2_hover.svg",
            ":/res/3app_setting/app_setting_btn_arrow2_normal.svg",
            ":/res/3app_setting/app_setting_btn_arrow2_pressed.svg",
            ":/res/3app_setting/app_setting_btn_arrow_hover.svg",
            ":/res/3app_setting/app_setting_btn_arrow_normal.svg",
            ":/res/3app_setting/app_setting_btn_arrow_pressed.svg",
        };
        QStringList paths;
        for (const QString &path : named) {
            // A path without the placeholder passes through unchanged; only templates are
            // expanded.
            if (!path.contains("%1")) {
                paths << path;
                continue;
            }
            // Levels 0 to 12 inclusive give 13 paths per template, from ...mic_blue0.svg through
            // ...mic_blue12.svg.
            for (int level = 0; level <= 12; ++level)
                paths << path.arg(level);
        }
        return paths;
    }

private slots:
    void initTestCase() { initResources(); }

    void namedPictures_draw()
    {
        for (const QString &path : namedPaths()) {
            // QImage stays null when the path is missing and also when its contents cannot be
            // decoded, so this one check covers both cases.
            const QImage picture(path);
            QVERIFY2(!picture.isNull(), qPrintable(path));
        }
    }

    void facePictures_areAbsent()
    {
        // QFile::exists on a ":/" path looks only in the registered resources, so these checks
        // pass only while neither file is compiled in.
        QVERIFY(!QFile::exists(":/res/14voice_search/voice_search_expression0001.svg"));
        QVERIFY(!QFile::exists(":/res/14voice_search/voice_search_expression0002.svg"));
    }

    void everyPictureOfTheTree_draws()
    {
        QDirIterator it(":/res", QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            // The walk yields directories too; they are skipped before counting.
            if (it.fileInfo().isDir())
                continue;
            // Every file is counted, not only pictures.
            ++count;
            // The suffix test is case-sensitive. Only names ending in .svg or .png are decoded;
            // other files are counted but not loaded.
            if (path.endsWith(".svg") || path.endsWith(".png"))
                QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        // This is only a floor of 65 files. It catches an empty or unregistered tree but not one
        // missing name, which namedPictures_draw checks.
        QVERIFY(count >= namedPaths().size());
    }

    void noZhResPicture()
    {
        // The directory check alone would miss stray entries, so the whole root is walked as well
        // and every path is tested for the prefix.
        QVERIFY(!QDir(":/zh_res").exists());
        QDirIterator it(":/", QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!path.startsWith(":/zh_res"), qPrintable(path));
        }
    }
};

VELMORA_TEST(tst_VoiceResources)
#include "tst_VoiceResources.moc"
