#pragma once

// Every interval of the main presenter and its parts, in one place; tests
// shorten them before building a presenter.
struct PresenterIntervals {
    int supervisionMs = 600;
    int settingsSyncMs = 600;
    int serverSequenceMs = 100;
    int serverTimeoutMs = 8000;
    // Retries while no server answers: from serverSequenceMs, doubling up to this.
    int serverRetryMaxMs = 300000;
    int versionCheckMs = 1200000;
    int lowbatRemindMs = 1500000;
    int minLowbatRemindMs = 600000;
    int chargeUpTrayMs = 100;
    int restedMs = 900000;
    int warningHintMs = 1000;
    int lowbatBlinkMs = 500;
    int pairingCheckMs = 1000;
    int autoRunRecheckMs = 500;
};
