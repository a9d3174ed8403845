#pragma once

// One recognition port of the speech relay and its load, as the control port lists it.
class SDKServer
{
public:
    SDKServer() = default;
    SDKServer(int port, int count) : port(port), count(count) {}

    bool isNone() const { return port < 0; }

    int port = -1;
    int count = 0;
};
