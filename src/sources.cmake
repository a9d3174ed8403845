# The files of velmora_core, folder by folder (main.cpp is the program's own).
# A new file is added here; its header and form go on the same line.
set(VELMORA_CORE_SOURCES
  # app/
  app/Clock.h app/Clock.cpp
  app/CommandWord.h
  app/Constants.h app/Constants.cpp
  app/CustomTimer.h app/CustomTimer.cpp
  app/DBManager.h app/DBManager.cpp
  app/FitWindow.h app/FitWindow.cpp
  app/GuiThread.h
  app/InternetUtils.h app/InternetUtils.cpp
  app/Logging.h app/Logging.cpp
  app/MessageRewrite.h app/MessageRewrite.cpp
  app/MissingPictureFilter.h app/MissingPictureFilter.cpp
  app/NamedTimer.h
  app/PreferenceKey.h app/PreferenceKey.cpp
  app/PreferencesUtils.h app/PreferencesUtils.cpp
  app/RegeditManager.h app/RegeditManager.cpp
  app/Resources.h app/Resources.cpp
  app/ServerPicture.h app/ServerPicture.cpp
  app/ServiceConfig.h app/ServiceConfig.cpp
  app/SingleApplication.h app/SingleApplication.cpp
  app/Singleton.h
  app/TerminationSignals.h app/TerminationSignals.cpp
  app/TestOverride.h
  app/TextUtils.h app/TextUtils.cpp
  app/UserConfigUtils.h app/UserConfigUtils.cpp
  app/UserHabit.h
  app/UserPreferences.h
  app/WebAddress.h app/WebAddress.cpp
  app/Worker.h app/Worker.cpp
  app/customMessageHandler.h app/customMessageHandler.cpp
  # device/
  device/AudioInput.h
  device/AudioInputSystem.h
  device/AudioRecorder.h device/AudioRecorder.cpp
  device/BLEManager.h device/BLEManager.cpp
  device/BleBackend.h
  device/BleController.h
  device/BleService.h
  device/BleVoiceParser.h device/BleVoiceParser.cpp
  device/ClickDetector.h device/ClickDetector.cpp
  device/DeviceManager.h device/DeviceManager.cpp
  device/DeviceProtocol.h
  device/HidDevice.h
  device/HidManager.h device/HidManager.cpp
  device/HidrawMonitor.h device/HidrawMonitor.cpp
  device/HookManager.h device/HookManager.cpp
  device/QtAudioInputSystem.h device/QtAudioInputSystem.cpp
  device/QtBleBackend.h device/QtBleBackend.cpp
  device/RecordManager.h device/RecordManager.cpp
  device/SbcDecoder.h device/SbcDecoder.cpp
  device/UsbChangeWorker.h device/UsbChangeWorker.cpp
  # dialogs/
  dialogs/AboutUsDialog.h dialogs/AboutUsDialog.cpp dialogs/AboutUsDialog.ui
  dialogs/AppAutoRunDialog.h dialogs/AppAutoRunDialog.cpp dialogs/AppAutoRunDialog.ui
  dialogs/AppAutoRunPresenter.h dialogs/AppAutoRunPresenter.cpp
  dialogs/AppAutoRunView.h
  dialogs/AppGuidanceDialog.h dialogs/AppGuidanceDialog.cpp dialogs/AppGuidanceDialog.ui
  dialogs/BLEConnectedDialog.h dialogs/BLEConnectedDialog.cpp dialogs/BLEConnectedDialog.ui
  dialogs/BLEConnentionGuidanceDialog.h dialogs/BLEConnentionGuidanceDialog.cpp dialogs/BLEConnentionGuidanceDialog.ui
  dialogs/CalendarPhrasesDialog.h dialogs/CalendarPhrasesDialog.cpp dialogs/CalendarPhrasesDialog.ui
  dialogs/DeletePopupDialog.h dialogs/DeletePopupDialog.cpp dialogs/DeletePopupDialog.ui
  dialogs/DeletePopupPresenter.h dialogs/DeletePopupPresenter.cpp
  dialogs/DeletePopupView.h
  dialogs/ExplainDialog.h dialogs/ExplainDialog.cpp dialogs/ExplainDialog.ui
  dialogs/FeedbackDialog.h dialogs/FeedbackDialog.cpp dialogs/FeedbackDialog.ui
  dialogs/FeedbackPresenter.h dialogs/FeedbackPresenter.cpp
  dialogs/FeedbackView.h
  dialogs/LowBatView.h
  dialogs/LowbatDialog.h dialogs/LowbatDialog.cpp dialogs/LowbatDialog.ui
  dialogs/LowbatPresenter.h dialogs/LowbatPresenter.cpp
  dialogs/MenuPresenter.h dialogs/MenuPresenter.cpp
  dialogs/MenuView.h
  dialogs/MessageDialog.h dialogs/MessageDialog.cpp dialogs/MessageDialog.ui
  dialogs/ModalWindowWait.h dialogs/ModalWindowWait.cpp
  dialogs/NotificationDialog.h dialogs/NotificationDialog.cpp dialogs/NotificationDialog.ui
  dialogs/OutOfTaskbar.h dialogs/OutOfTaskbar.cpp
  dialogs/PointerWatch.h dialogs/PointerWatch.cpp
  dialogs/PreferenceSettingDialog.h dialogs/PreferenceSettingDialog.cpp dialogs/PreferenceSettingDialog.ui
  dialogs/PreferenceSettingPresenter.h dialogs/PreferenceSettingPresenter.cpp
  dialogs/PreferenceSettingView.h
  dialogs/QuitDialog.h dialogs/QuitDialog.cpp dialogs/QuitDialog.ui
  dialogs/RestDialog.h dialogs/RestDialog.cpp dialogs/RestDialog.ui
  dialogs/ShowWithoutFocus.h dialogs/ShowWithoutFocus.cpp
  dialogs/TextRecDialog.h dialogs/TextRecDialog.cpp dialogs/TextRecDialog.ui
  dialogs/ToastAnimation.h dialogs/ToastAnimation.cpp
  dialogs/TopEdgeSlide.h dialogs/TopEdgeSlide.cpp
  dialogs/TranslucentWindowMask.h dialogs/TranslucentWindowMask.cpp
  dialogs/USBChangeMessageDialog.h dialogs/USBChangeMessageDialog.cpp dialogs/USBChangeMessageDialog.ui
  dialogs/UpdateDialog.h dialogs/UpdateDialog.cpp dialogs/UpdateDialog.ui
  dialogs/UpdatePresenter.h dialogs/UpdatePresenter.cpp
  dialogs/UpdateView.h
  dialogs/VelmoraMessageDialog.h dialogs/VelmoraMessageDialog.cpp dialogs/VelmoraMessageDialog.ui
  dialogs/WindowDragger.h dialogs/WindowDragger.cpp
  dialogs/WindowPlaceKeeper.h dialogs/WindowPlaceKeeper.cpp
  # mainwindow/
  mainwindow/BatteryMonitor.h mainwindow/BatteryMonitor.cpp
  mainwindow/ComboBox.h mainwindow/ComboBox.cpp
  mainwindow/CommandWordEditor.h mainwindow/CommandWordEditor.cpp
  mainwindow/DeviceStatusList.h mainwindow/DeviceStatusList.cpp
  mainwindow/DeviceSupervision.h mainwindow/DeviceSupervision.cpp
  mainwindow/FilePicker.h mainwindow/FilePicker.cpp
  mainwindow/LineEdit.h mainwindow/LineEdit.cpp
  mainwindow/MainWindow.h mainwindow/MainWindow.cpp mainwindow/MainWindow.ui
  mainwindow/MainWindowPresenter.h mainwindow/MainWindowPresenter.cpp
  mainwindow/MainWindowView.h
  mainwindow/PresenterIntervals.h
  mainwindow/RestReminder.h mainwindow/RestReminder.cpp
  mainwindow/ServerSequence.h mainwindow/ServerSequence.cpp
  # platform/
  platform/AppAutoRunUtils.h platform/AppAutoRunUtils.cpp
  platform/CursorSource.h platform/CursorSource.cpp
  platform/DesktopApplications.h platform/DesktopApplications.cpp
  platform/DesktopEntry.h platform/DesktopEntry.cpp
  platform/DesktopInputMethod.h platform/DesktopInputMethod.cpp
  platform/DesktopLauncher.h platform/DesktopLauncher.cpp
  platform/Fcitx5InputMethod.h platform/Fcitx5InputMethod.cpp
  platform/FileManagerUtils.h platform/FileManagerUtils.cpp
  platform/ForeignWindowErrorFilter.h platform/ForeignWindowErrorFilter.cpp
  platform/IBusInputMethod.h platform/IBusInputMethod.cpp
  platform/InputBackend.h platform/InputBackend.cpp
  platform/InputKeyEvent.h
  platform/InputMethodControl.h platform/InputMethodControl.cpp
  platform/NullInputBackend.h platform/NullInputBackend.cpp
  platform/RecordingInputBackend.h platform/RecordingInputBackend.cpp
  platform/RecordingInputMethod.h platform/RecordingInputMethod.cpp
  platform/SleepNotification.h platform/SleepNotification.cpp
  platform/WinUtils.h platform/WinUtils.cpp
  platform/X11ClientSync.h platform/X11ClientSync.cpp
  platform/X11InputBackend.h platform/X11InputBackend.cpp
  platform/X11Keymap.h platform/X11Keymap.cpp
  platform/X11TypingPlanner.h platform/X11TypingPlanner.cpp
  # popups/
  popups/ChangeSearchLanguageDialog.h popups/ChangeSearchLanguageDialog.cpp popups/ChangeSearchLanguageDialog.ui
  popups/ChangeTranLanguageDialog.h popups/ChangeTranLanguageDialog.cpp popups/ChangeTranLanguageDialog.ui
  popups/ChangeTranMoreLanguageDialog.h popups/ChangeTranMoreLanguageDialog.cpp popups/ChangeTranMoreLanguageDialog.ui
  popups/FocusFollowDialog.h popups/FocusFollowDialog.cpp popups/FocusFollowDialog.ui
  popups/FocusFollowPresenter.h popups/FocusFollowPresenter.cpp
  popups/FocusFollowView.h
  popups/NoFocusFollowDialog.h popups/NoFocusFollowDialog.cpp popups/NoFocusFollowDialog.ui
  popups/NoFocusFollowPresenter.h popups/NoFocusFollowPresenter.cpp
  popups/NoFocusFollowView.h
  popups/PaddleWordsDialog.h popups/PaddleWordsDialog.cpp popups/PaddleWordsDialog.ui
  popups/PopupControls.h popups/PopupControls.cpp
  popups/PopupHideState.h
  popups/PopupPresenter.h popups/PopupPresenter.cpp
  popups/PopupReadAloud.h popups/PopupReadAloud.cpp
  popups/PopupViewAdapter.h
  popups/ProgressBar.h popups/ProgressBar.cpp
  popups/TextEdit.h popups/TextEdit.cpp
  popups/TextTranslateDialog.h popups/TextTranslateDialog.cpp popups/TextTranslateDialog.ui
  popups/TextTranslatePresenter.h popups/TextTranslatePresenter.cpp
  popups/TextTranslateView.h
  popups/TranslateViewGrowth.h popups/TranslateViewGrowth.cpp
  popups/WidgetAnimation.h popups/WidgetAnimation.cpp
  popups/label.h popups/label.cpp
  # server/
  server/AnalyzeResult.h
  server/BaiduTranslateMessage.h
  server/CalendarPhrases.h
  server/Device.h
  server/DeviceInfo.h
  server/DeviceOpenTime.h
  server/DeviceRecord.h
  server/DirectUI.h
  server/HttpManager.h server/HttpManager.cpp
  server/HttpRequest.h server/HttpRequest.cpp
  server/HttpResult.h
  server/IpInfo.h
  server/JsonUtils.h server/JsonUtils.cpp
  server/SemanticParsingResult.h
  server/TextRecord.h
  server/VersionInfo.h
  # speech/
  speech/BaiduSpeech.h speech/BaiduSpeech.cpp
  speech/BaiduTranslate.h speech/BaiduTranslate.cpp
  speech/ClipPlayer.h
  speech/Config.h speech/Config.cpp
  speech/IFlyWebSpeech.h speech/IFlyWebSpeech.cpp
  speech/MediaClipPlayer.h speech/MediaClipPlayer.cpp
  speech/RelayEventReader.h speech/RelayEventReader.cpp
  speech/SDKServer.h speech/SDKServer.cpp
  speech/SocketMessage.h speech/SocketMessage.cpp
  speech/SpeechSynthesisUtils.h speech/SpeechSynthesisUtils.cpp
  speech/SpeechSynthesisWorker.h speech/SpeechSynthesisWorker.cpp
  speech/ZunkUtil.h speech/ZunkUtil.cpp
  # voice/
  voice/BuiltinCommands.h voice/BuiltinCommands.cpp
  voice/InputDialog.h voice/InputDialog.cpp voice/InputDialog.ui
  voice/InputPresenter.h voice/InputPresenter.cpp
  voice/InputView.h
  voice/MicrophoneGain.h voice/MicrophoneGain.cpp
  voice/OrderedOutput.h voice/OrderedOutput.cpp
  voice/PaddleWordsPresenter.h voice/PaddleWordsPresenter.cpp
  voice/PaddleWordsView.h
  voice/SelectionReader.h voice/SelectionReader.cpp
  voice/SelectionTranslator.h voice/SelectionTranslator.cpp
  voice/SessionLevel.h voice/SessionLevel.cpp
  voice/SessionRecogniser.h voice/SessionRecogniser.cpp
  voice/SessionStatus.h
  voice/TypedUtterance.h voice/TypedUtterance.cpp
  voice/VoiceCommandRunner.h voice/VoiceCommandRunner.cpp
  voice/VoiceKeys.h voice/VoiceKeys.cpp
  voice/VoiceWindowHider.h voice/VoiceWindowHider.cpp
)
list(TRANSFORM VELMORA_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
