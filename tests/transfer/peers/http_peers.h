// HTTP peers of the tests: nginx (WebDAV with the dav-ext module and locks, autoindex, a Basic
// area, a location without byte ranges, TLS on a second port), Apache (mod_dav_fs with its lock
// database, a Digest area with qop auth, autoindex, mod_ssl on a second port) and the scripted
// peer in http/http_peer.py (NTLM, Digest auth-int and MD5-sess, hostile replies).
//
// Each writes its configuration into the rig's folder; the content root is "<dir>/www", which the
// test fills before requests. The credentials are kHttpUser and kHttpPassword.
#pragma once

#include <cstdint>
#include <string>

#include "peer_rig.h"
#include "test_pki.h"

namespace peers {

inline constexpr const char* kHttpUser = "user";
inline constexpr const char* kHttpPassword = "pa ss";
// The Digest realm of Apache's area.
inline constexpr const char* kHttpRealm = "dav area";

// nginx on {port} (plain) and `tls_port` (TLS with the PKI's leaf). Locations: "/" WebDAV with
// locks and autoindex, "/private/" Basic, "/norange/" answers ranged requests with the whole
// file, "/plain/" autoindex without WebDAV, "/approx/" autoindex whose files' HEAD answers give
// the length of another body than their GET sends, "/away/" redirects to another server, "/every/" a
// catch-all: every path below it lists "sub/" and "page.log" below itself (PROPFIND) and reads as
// the page "<dir>/www/every.html" (GET), "/pages/" the same page for every path below it without
// WebDAV; a file whose name ends in ".denied" is refused (403), as is the listing of a folder
// whose name ends in ".shut"; one ending in ".gone" is not found (404), one ending in ".busy"
// cannot be served now (503).
PeerSpec nginx_spec(const TestPki& pki, std::uint16_t tls_port);
// Apache on {port} and `tls_port`. Locations: "/" WebDAV with autoindex, "/digest/" Digest.
PeerSpec apache_spec(const TestPki& pki, std::uint16_t tls_port);
// The scripted peer (python3).
PeerSpec http_script_spec();
// The hexadecimal text of a digest of the bytes, by OpenSSL's name of the algorithm ("MD5",
// "SHA256"); empty for an unknown algorithm.
std::string hex_digest(const std::string& text, const char* algorithm);
// Opens the content folders of a peer that drops its privileges to the web server's account.
void open_for_web_user(const Peer& peer);

}  // namespace peers
