#pragma once

#include <QMetaType>
#include <QString>

// This computer's public address with its geolocation; all thirteen
// geolocation members are texts, ids included.
struct IpInfo {
    int id = 0; // the server's id of the uploaded record; received only
    QString ip;
    QString country;
    QString country_id;
    QString area;
    QString area_id;
    QString region;
    QString region_id;
    QString city;
    QString city_id;
    QString county;
    QString county_id;
    QString isp;
    QString isp_id;
};

Q_DECLARE_METATYPE(IpInfo)
