// A real HTTPS server on 127.0.0.1 (https_server.py) with a self-signed certificate made for it,
// serving the files of a folder plus a few misbehaving routes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace sarvik::test {

class HttpsServer {
public:
    explicit HttpsServer(std::filesystem::path root);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    // "https://127.0.0.1:PORT/" + path
    std::string url(const std::string& path) const;
    // "http://127.0.0.1:PLAIN_PORT/" + path: the same routes without TLS.
    std::string plain_url(const std::string& path) const;
    // The raw answer of the plain server to a GET of path, to show what a client refused.
    std::string plain_get(const std::string& path) const;
    int port() const { return port_; }
    // The certificate, which is its own authority.
    std::string ca_file() const { return (tls_.path() / "cert.pem").string(); }

private:
    TempDir tls_;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    int port_ = 0;
    int plain_port_ = 0;
};

// A loopback port with nothing listening on it, at least for a moment.
int unused_port();

}  // namespace sarvik::test
