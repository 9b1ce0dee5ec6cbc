/*
 * Turns a port, a certificate and fixed credentials into complete nginx and Apache setups, each a
 * command line plus the files it needs. The configuration texts keep marks such as {dir} and
 * {tls_port}; the values for the TLS port, certificate and key travel beside them in vars, so a
 * mark and its entry there must carry the same name. Apache's password file is built with the
 * digest helper. Opening the folder's permissions is a separate, later step, since it needs an
 * existing Peer.
 */
#include "http_peers.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace peers {

std::string hex_digest(const std::string& text, const char* algorithm) {
    // An unknown name yields null here, which ends in the same empty result as a failed digest. On
    // success n holds the real length: MD5 fills 16 bytes and gives 32 characters.
    const EVP_MD* md = EVP_get_digestbyname(algorithm);
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!md || EVP_Digest(text.data(), text.size(), d, &n, md, nullptr) != 1) return {};
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // High half first, so the byte 0xAF becomes "af".
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(hex[d[i] >> 4]);
        out.push_back(hex[d[i] & 15]);
    }
    return out;
}

namespace {

// The properties of one entry of the catch-all listing.
std::string every_props(const std::string& type) {
    // The text lands inside a single-quoted nginx return string, so neither it nor the type may
    // contain a single quote, and a dollar sign would start an nginx variable.
    return "<D:propstat><D:prop>" + type +
           "<D:getlastmodified>Mon, 13 Mar 2006 11:49:08 GMT</D:getlastmodified></D:prop>"
           "<D:status>HTTP/1.1 200 OK</D:status></D:propstat>";
}

}  // namespace

// nginx picks the longest matching prefix, then lets a matching regex location win over it, so the
// name endings such as .denied also apply below /private/. In /approx/, HEAD reports the 12 bytes
// of "approximate" and its newline, whatever the file's size. In /every/, the hrefs grow from the
// request's own path: PROPFIND on /every/a/ lists /every/a/sub/ and /every/a/page.log. The braces
// in ${uri} end the variable's name before "sub/" and belong to nginx, so vars must not define
// uri.
PeerSpec nginx_spec(const TestPki& pki, std::uint16_t tls_port) {
    // Started as root, nginx would hand its workers to an unprivileged account, which may not
    // reach the test's files; the user line keeps them root. The temp paths replace built-in ones
    // an ordinary user often cannot write. With the body folder and www both under {dir}, an
    // upload can normally be renamed into place instead of copied.
    const std::string conf = std::string(::geteuid() == 0 ? "user root root;\n" : "") +
                             "worker_processes 1;\n"
                             "error_log {dir}/error.log warn;\n"
                             "pid {dir}/nginx.pid;\n"
                             "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
                             "events { worker_connections 128; }\n"
                             "http {\n"
                             "  access_log {dir}/access.log;\n"
                             "  client_body_temp_path {dir}/tmp/body;\n"
                             "  proxy_temp_path {dir}/tmp/proxy;\n"
                             "  fastcgi_temp_path {dir}/tmp/fastcgi;\n"
                             "  uwsgi_temp_path {dir}/tmp/uwsgi;\n"
                             "  scgi_temp_path {dir}/tmp/scgi;\n"
                             "  client_max_body_size 0;\n"
                             "  sendfile on;\n"
                             "  dav_ext_lock_zone zone=locks:1m;\n"
                             "  server {\n"
                             "    listen 127.0.0.1:{port};\n"
                             "    listen 127.0.0.1:{tls_port} ssl;\n"
                             "    ssl_certificate {cert};\n"
                             "    ssl_certificate_key {key};\n"
                             "    root {dir}/www;\n"
                             "    location / {\n"
                             "      dav_methods PUT DELETE MKCOL COPY MOVE;\n"
                             "      dav_ext_methods PROPFIND OPTIONS LOCK UNLOCK;\n"
                             "      dav_ext_lock zone=locks;\n"
                             "      create_full_put_path on;\n"
                             "      autoindex on;\n"
                             "    }\n"
                             "    location /private/ {\n"
                             "      auth_basic \"private\";\n"
                             "      auth_basic_user_file {dir}/htpasswd;\n"
                             "      dav_methods PUT;\n"
                             "    }\n"
                             "    location /norange/ { max_ranges 0; }\n"
                             "    location /small/ {\n"
                             "      client_max_body_size 64k;\n"
                             "      dav_methods PUT;\n"
                             "    }\n"
                             "    location /plain/ { autoindex on; }\n"
                             // A folder that lists and takes files up to 64 KiB.
                             "    location /limited/ {\n"
                             "      client_max_body_size 64k;\n"
                             "      dav_methods PUT;\n"
                             "      dav_ext_methods PROPFIND OPTIONS;\n"
                             "    }\n"
                             // Bodies without a length: SSI sends them chunked.
                             "    location /chunked/ {\n"
                             "      dav_ext_methods PROPFIND OPTIONS;\n"
                             "      ssi on;\n"
                             "      ssi_types *;\n"
                             "    }\n"
                             // Sizes that are not the bodies': HEAD answers for a short
                             // text, GET sends the file.
                             "    location /approx/ {\n"
                             "      autoindex on;\n"
                             "      location ~ ^/approx/.*[^/]$ {\n"
                             "        if ($request_method = HEAD) {\n"
                             "          return 200 \"approximate\\n\";\n"
                             "        }\n"
                             "      }\n"
                             "    }\n"
                             "    location /away/ { return 302 http://elsewhere.invalid/x; }\n"
                             // Files the server refuses for good, listed with their folder;
                             // a folder whose listing it refuses; files it cannot serve now.
                             "    location ~ \\.denied$ { deny all; }\n"
                             "    location ~ \\.shut/$ { deny all; }\n"
                             "    location ~ \\.gone$ { return 404; }\n"
                             "    location ~ \\.busy$ { return 503; }\n"
                             // A catch-all route: every path below answers a listing with the
                             // same entries below itself, a GET with the same page.
                             "    location /every/ {\n"
                             "      default_type text/html;\n"
                             "      if ($request_method = PROPFIND) {\n"
                             "        return 207 '<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<D:multistatus xmlns:D=\"DAV:\">"
                             "<D:response><D:href>$uri</D:href>" +
                             every_props("<D:resourcetype><D:collection/></D:resourcetype>") +
                             "</D:response><D:response><D:href>${uri}sub/</D:href>" +
                             every_props("<D:resourcetype><D:collection/></D:resourcetype>") +
                             "</D:response><D:response><D:href>${uri}page.log</D:href>" +
                             every_props("<D:resourcetype/>") +
                             "</D:response></D:multistatus>';\n"
                             "      }\n"
                             "      try_files /every.html =404;\n"
                             "    }\n"
                             // The same catch-all without WebDAV: read through its pages.
                             "    location /pages/ {\n"
                             "      default_type text/html;\n"
                             "      try_files /every.html =404;\n"
                             "    }\n"
                             "  }\n"
                             "}\n";
    // "daemon off;" keeps the started process as the server's master instead of letting it detach.
    // The .keep entries make their folders exist: nginx creates the last level of a temp path but
    // not its parent, so tmp/body/.keep also serves the other four paths below tmp. The {PLAIN}
    // prefix tells nginx that the password follows unhashed.
    return {
        .name = "nginx",
        .argv = {"/usr/sbin/nginx", "-p", "{dir}", "-c", "{dir}/nginx.conf", "-g", "daemon off;"},
        .files = {{"nginx.conf", conf},
                  {"htpasswd", std::string(kHttpUser) + ":{PLAIN}" + kHttpPassword + "\n"},
                  {"www/.keep", ""},
                  {"www/private/.keep", ""},
                  {"www/norange/.keep", ""},
                  {"www/plain/.keep", ""},
                  {"www/chunked/.keep", ""},
                  {"www/approx/.keep", ""},
                  {"tmp/body/.keep", ""}},
        .vars = {{"tls_port", std::to_string(tls_port)},
                 {"cert", pki.leaf_cert},
                 {"key", pki.leaf_key}}};
}

PeerSpec apache_spec(const TestPki& pki, std::uint16_t tls_port) {
    const std::string mods = "/usr/lib/apache2/modules/";
    std::string conf =
        "ServerRoot {dir}\nServerName 127.0.0.1\n"
        "Listen 127.0.0.1:{port}\nListen 127.0.0.1:{tls_port}\n"
        "PidFile {dir}/apache.pid\nDefaultRuntimeDir {dir}\nMutex file:{dir}\n"
        "ErrorLog {dir}/error.log\nLogLevel warn\n"
        "CustomLog {dir}/access.log \"%h %l %u %t \\\"%r\\\" %>s %b\"\n"
        // Several server processes, as Apache runs anywhere: a client may hold a kept-alive
        // connection while it opens another (a second worker, a second manager), which a single
        // process (-X) would serve only once the first connection's keep-alive time ran out.
        "StartServers 3\nMinSpareServers 2\nMaxSpareServers 6\nMaxRequestWorkers 16\n";
    // Each name fills both the module identifier and the file name: dav gives dav_module and
    // mod_dav.so. Keep dav before dav_fs, which uses its symbols.
    for (const char* m :
         {"mpm_prefork", "authz_core", "authn_core", "authn_file", "authz_user", "auth_basic",
          "auth_digest", "dav", "dav_fs", "ssl", "socache_shmcb", "autoindex", "dir", "mime"}) {
        conf += std::string("LoadModule ") + m + "_module " + mods + "mod_" + m + ".so\n";
    }
    // Apache refuses to serve as root, so a root start needs an account to drop to. That account
    // must then reach the peer's folder, which is what open_for_web_user provides.
    if (::geteuid() == 0) conf += "User www-data\nGroup www-data\n";
    // Location sections are applied after Directory ones, so the digest area's Require replaces
    // "all granted" while Dav On stays in force there. The virtual host turns on TLS for its port
    // alone and inherits the document root and the rest from the main server.
    conf +=
        "TypesConfig /etc/mime.types\n"
        "DocumentRoot {dir}/www\n"
        "DAVLockDB {dir}/lock/DAVLock\n"
        "<Directory {dir}/www>\n  Dav On\n  Options Indexes\n  AllowOverride None\n"
        "  Require all granted\n</Directory>\n"
        "<Location /digest/>\n  AuthType Digest\n  AuthName \"" +
        std::string(kHttpRealm) +
        "\"\n  AuthDigestProvider file\n  AuthUserFile {dir}/digest.pw\n"
        "  AuthDigestQop auth\n  Require valid-user\n</Location>\n"
        "<VirtualHost 127.0.0.1:{tls_port}>\n  SSLEngine on\n"
        "  SSLCertificateFile {cert}\n  SSLCertificateKeyFile {key}\n</VirtualHost>\n";
    // Digest password files store the MD5 of user:realm:password, not the password. The realm is
    // part of the hash and of the lookup, so it must equal AuthName exactly.
    const std::string ha1 =
        hex_digest(std::string(kHttpUser) + ":" + kHttpRealm + ":" + kHttpPassword, "MD5");
    // FOREGROUND keeps the parent process from detaching. lock/.keep provides the folder in which
    // DAVLockDB creates its files.
    return {.name = "apache2",
            .argv = {"/usr/sbin/apache2", "-D", "FOREGROUND", "-d", "{dir}", "-f",
                     "{dir}/apache2.conf"},
            .files = {{"apache2.conf", conf},
                      {"digest.pw", std::string(kHttpUser) + ":" + kHttpRealm + ":" + ha1 + "\n"},
                      {"www/.keep", ""},
                      {"www/digest/.keep", ""},
                      {"lock/.keep", ""}},
            .vars = {{"tls_port", std::to_string(tls_port)},
                     {"cert", pki.leaf_cert},
                     {"key", pki.leaf_key}}};
}

PeerSpec http_script_spec() {
    return {.name = "http-script", .argv = {"/usr/bin/python3", TVX_HTTP_PEER, "{port}"}};
}

// Covers what exists at the time of the call, so content added later keeps its own permissions.
// The execute bit matters for folders, which cannot be entered without it.
void open_for_web_user(const Peer& peer) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(peer.dir(), fs::perms::all, fs::perm_options::add, ec);
    // Errors from permissions are ignored and the walk goes on; a folder that cannot be opened at
    // the start gives an empty walk.
    for (const auto& e : fs::recursive_directory_iterator(peer.dir(), ec)) {
        fs::permissions(e.path(), fs::perms::all, fs::perm_options::add, ec);
    }
}

}  // namespace peers
