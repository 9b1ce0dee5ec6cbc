<p class="rptinfo1">When a request fails, the web server answers with a status code: 400 to 426 for errors of the client (the browser or the link it followed) and 500 to 510 for errors of the server. Section 10 of RFC 2616 defines them; the <a href="#server">server errors</a> follow the client errors below.</p>
<table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">Client Errors</td></tr>
<tr><td>
<table width="700" border="0" cellspacing="0" cellpadding="3">
<xsl:attribute name="class">data<xsl:if test="$HighlightRows = 1 and $IncludeDynamic = 1"> highlight</xsl:if></xsl:attribute>
<thead><tr><td class="headtitles2">Error Code</td><td class="headtitles3">Name</td><td class="headtitles3">Description</td></tr></thead>
<tbody>
<tr><td class="numsctr">400</td><td class="url">Bad Request</td><td class="desc">The server could not understand the request because its syntax was malformed. The client should not repeat the request without changing it.</td></tr>
<tr><td class="numsctr">401</td><td class="url">Unauthorized</td><td class="desc">The request needs the user to authenticate. The server sends a challenge that tells the client how to log in.</td></tr>
<tr><td class="numsctr">402</td><td class="url">Payment Required</td><td class="desc">Reserved for future use; servers rarely send it.</td></tr>
<tr><td class="numsctr">403</td><td class="url">Forbidden</td><td class="desc">The server understood the request but refuses to carry it out. Logging in again will not help.</td></tr>
<tr><td class="numsctr">404</td><td class="url">Not Found</td><td class="desc">The server has nothing at the requested address. Broken links and mistyped addresses cause this error.</td></tr>
<tr><td class="numsctr">405</td><td class="url">Method Not Allowed</td><td class="desc">The request method (for example POST) is not allowed for the requested address.</td></tr>
<tr><td class="numsctr">406</td><td class="url">Not Acceptable</td><td class="desc">The server cannot produce a response in any of the formats that the client said it accepts.</td></tr>
<tr><td class="numsctr">407</td><td class="url">Proxy Authentication Required</td><td class="desc">Like 401, but the client must first authenticate with the proxy server.</td></tr>
<tr><td class="numsctr">408</td><td class="url">Request Timeout</td><td class="desc">The client did not finish sending its request within the time the server was prepared to wait.</td></tr>
<tr><td class="numsctr">409</td><td class="url">Conflict</td><td class="desc">The request conflicts with the current state of the resource, for example two edits of the same file.</td></tr>
<tr><td class="numsctr">410</td><td class="url">Gone</td><td class="desc">The resource is no longer available at the server and no forwarding address is known. Links to it should be removed.</td></tr>
<tr><td class="numsctr">411</td><td class="url">Length Required</td><td class="desc">The server refuses a request that does not state the length of its content.</td></tr>
<tr><td class="numsctr">412</td><td class="url">Precondition Failed</td><td class="desc">A condition that the client put in its request headers was not met by the server.</td></tr>
<tr><td class="numsctr">413</td><td class="url">Request Entity Too Large</td><td class="desc">The request carries more data than the server is willing or able to handle.</td></tr>
<tr><td class="numsctr">414</td><td class="url">Request-URI Too Long</td><td class="desc">The requested address is longer than the server is willing to interpret.</td></tr>
<tr><td class="numsctr">415</td><td class="url">Unsupported Media Type</td><td class="desc">The request carries data in a format that the requested resource does not support.</td></tr>
<tr><td class="numsctr">416</td><td class="url">Requested Range Not Satisfiable</td><td class="desc">The client asked for a part of a file that lies outside the file.</td></tr>
<tr><td class="numsctr">417</td><td class="url">Expectation Failed</td><td class="desc">The server cannot meet the requirement of the request's Expect header.</td></tr>
<tr><td class="numsctr">422</td><td class="url">Unprocessable Entity</td><td class="desc">The request was well formed but its instructions could not be followed (RFC 2518, WebDAV).</td></tr>
<tr><td class="numsctr">423</td><td class="url">Locked</td><td class="desc">The resource that is being accessed is locked (RFC 2518, WebDAV).</td></tr>
<tr><td class="numsctr">424</td><td class="url">Failed Dependency</td><td class="desc">The request failed because an earlier request that it depended on failed (RFC 2518, WebDAV).</td></tr>
<tr><td class="numsctr">426</td><td class="url">Upgrade Required</td><td class="desc">The client should switch to a different protocol, such as TLS (RFC 2817).</td></tr>
</tbody>
</table>
</td></tr>
</table>
<br/>
<a name="server" id="server"></a><table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">Server Errors</td></tr>
<tr><td>
<table width="700" border="0" cellspacing="0" cellpadding="3">
<xsl:attribute name="class">data<xsl:if test="$HighlightRows = 1 and $IncludeDynamic = 1"> highlight</xsl:if></xsl:attribute>
<thead><tr><td class="headtitles2">Error Code</td><td class="headtitles3">Name</td><td class="headtitles3">Description</td></tr></thead>
<tbody>
<tr><td class="numsctr">500</td><td class="url">Internal Server Error</td><td class="desc">The server met an unexpected condition, often a failing script, and could not complete the request.</td></tr>
<tr><td class="numsctr">501</td><td class="url">Not Implemented</td><td class="desc">The server does not support the functionality needed to carry out the request.</td></tr>
<tr><td class="numsctr">502</td><td class="url">Bad Gateway</td><td class="desc">The server, acting as a gateway or proxy, received an invalid response from the server behind it.</td></tr>
<tr><td class="numsctr">503</td><td class="url">Service Unavailable</td><td class="desc">The server cannot handle the request for now, because it is overloaded or under maintenance.</td></tr>
<tr><td class="numsctr">504</td><td class="url">Gateway Timeout</td><td class="desc">The server, acting as a gateway or proxy, did not get a response in time from the server behind it.</td></tr>
<tr><td class="numsctr">505</td><td class="url">HTTP Version Not Supported</td><td class="desc">The server does not support the HTTP version used in the request.</td></tr>
<tr><td class="numsctr">507</td><td class="url">Insufficient Storage</td><td class="desc">The server cannot store what is needed to complete the request (RFC 2518, WebDAV).</td></tr>
<tr><td class="numsctr">510</td><td class="url">Not Extended</td><td class="desc">Further extensions to the request are required for the server to fulfil it (RFC 2774).</td></tr>
</tbody>
</table>
</td></tr>
</table>
