<?xml version="1.0"?>
<!--
  Named templates shared by the HTML report pages. The generator copies into each page only the
  templates that page calls (directly or through another template), so every stylesheet stays
  complete on its own. Each template lives in one <xsl:template name="..."> block.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

<!-- A byte count with a binary unit; a unit is used from half of it on (600 gives 0.6 KB). -->
<xsl:template name="BytesDisplay">
  <xsl:param name="TempBytes"/>
  <xsl:variable name="b" select="number($TempBytes)"/>
  <!-- The unit goes by the size of the figure, so a negative one is scaled like the others. -->
  <xsl:variable name="size" select="$b * (1 - 2 * ($b &lt; 0))"/>
  <xsl:choose>
    <xsl:when test="string($b) = 'NaN'">0 B</xsl:when>
    <xsl:when test="$size &gt; 562949953421312"><xsl:value-of select="format-number(round($b div 1125899906842624 * 10) div 10, '#,##0.0')"/> PB</xsl:when>
    <xsl:when test="$size &gt; 549755813888"><xsl:value-of select="format-number(round($b div 1099511627776 * 10) div 10, '#,##0.0')"/> TB</xsl:when>
    <xsl:when test="$size &gt; 536870912"><xsl:value-of select="format-number(round($b div 1073741824 * 10) div 10, '#,##0.0')"/> GB</xsl:when>
    <xsl:when test="$size &gt; 524288"><xsl:value-of select="format-number(round($b div 1048576 * 10) div 10, '#,##0.0')"/> MB</xsl:when>
    <xsl:when test="$size &gt; 512"><xsl:value-of select="format-number(round($b div 1024 * 10) div 10, '#,##0.0')"/> KB</xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number($b, '#,##0')"/> B</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- Top / Bottom as a percentage. A zero, missing or non-numeric bottom (or top) gives DivZeroStr,
     so no page ever shows NaN or Infinity. -->
<xsl:template name="PrettyPercent">
  <xsl:param name="Top"/>
  <xsl:param name="Bottom"/>
  <xsl:param name="FmtStr" select="'#0.0'"/>
  <xsl:param name="ShowPercentSign" select="1"/>
  <xsl:param name="DivZeroStr" select="'0'"/>
  <xsl:variable name="t" select="number($Top)"/>
  <xsl:variable name="d" select="number($Bottom)"/>
  <xsl:choose>
    <xsl:when test="not($d &gt; 0 or $d &lt; 0) or string($t) = 'NaN'"><xsl:value-of select="$DivZeroStr"/></xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number(round($t div $d * 1000) div 10, $FmtStr)"/></xsl:otherwise>
  </xsl:choose>
  <xsl:if test="$ShowPercentSign = 1">%</xsl:if>
</xsl:template>

<!-- A count with thousands separators; a missing value shows 0. -->
<xsl:template name="Count">
  <xsl:param name="Value"/>
  <xsl:choose>
    <xsl:when test="string(number($Value)) = 'NaN'">0</xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number($Value, '#,##0')"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="SecondsToHhmmss">
  <xsl:param name="Seconds"/>
  <xsl:variable name="s">
    <xsl:choose>
      <xsl:when test="string(number($Seconds)) = 'NaN'">0</xsl:when>
      <xsl:otherwise><xsl:value-of select="number($Seconds)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:value-of select="format-number(floor($s div 3600), '#0')"/>
  <xsl:text>:</xsl:text>
  <xsl:value-of select="format-number(floor($s div 60) mod 60, '00')"/>
  <xsl:text>:</xsl:text>
  <xsl:value-of select="format-number(round($s mod 60 * 1000) div 1000, '00.###')"/>
</xsl:template>

<xsl:template name="HourOfDay">
  <xsl:param name="HourIndex"/>
  <xsl:choose>
    <xsl:when test="$HourIndex = 0">12am</xsl:when>
    <xsl:when test="$HourIndex &gt;= 1 and $HourIndex &lt;= 11 and floor($HourIndex) = $HourIndex"><xsl:value-of select="$HourIndex"/>am</xsl:when>
    <xsl:when test="$HourIndex = 12">12pm</xsl:when>
    <xsl:when test="$HourIndex &gt;= 13 and $HourIndex &lt;= 23 and floor($HourIndex) = $HourIndex"><xsl:value-of select="$HourIndex - 12"/>pm</xsl:when>
    <xsl:otherwise>???</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- The visits summary names an hour as a range ("12:00-12:59 AM"). -->
<xsl:template name="HourRangeOfDay">
  <xsl:param name="HourIndex"/>
  <xsl:choose>
    <xsl:when test="$HourIndex &gt;= 0 and $HourIndex &lt;= 23 and floor($HourIndex) = $HourIndex">
      <xsl:variable name="h12">
        <xsl:choose>
          <xsl:when test="$HourIndex mod 12 = 0">12</xsl:when>
          <xsl:otherwise><xsl:value-of select="$HourIndex mod 12"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:value-of select="concat($h12, ':00-', $h12, ':59 ')"/>
      <xsl:choose>
        <xsl:when test="$HourIndex &lt; 12">AM</xsl:when>
        <xsl:otherwise>PM</xsl:otherwise>
      </xsl:choose>
    </xsl:when>
    <xsl:otherwise>???</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="DayNameFull">
  <xsl:param name="DayIndex"/>
  <xsl:choose>
    <xsl:when test="$DayIndex = 0">Sunday</xsl:when>
    <xsl:when test="$DayIndex = 1">Monday</xsl:when>
    <xsl:when test="$DayIndex = 2">Tuesday</xsl:when>
    <xsl:when test="$DayIndex = 3">Wednesday</xsl:when>
    <xsl:when test="$DayIndex = 4">Thursday</xsl:when>
    <xsl:when test="$DayIndex = 5">Friday</xsl:when>
    <xsl:when test="$DayIndex = 6">Saturday</xsl:when>
    <xsl:otherwise>???</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="ErrorCode">
  <xsl:param name="Code"/>
  <xsl:choose>
    <xsl:when test="$Code = 400">Bad Request</xsl:when>
    <xsl:when test="$Code = 401">Unauthorized</xsl:when>
    <xsl:when test="$Code = 402">Payment Required</xsl:when>
    <xsl:when test="$Code = 403">Forbidden</xsl:when>
    <xsl:when test="$Code = 404">Not Found</xsl:when>
    <xsl:when test="$Code = 405">Method Not Allowed</xsl:when>
    <xsl:when test="$Code = 406">Not Acceptable</xsl:when>
    <xsl:when test="$Code = 407">Proxy Authentication Required</xsl:when>
    <xsl:when test="$Code = 408">Request Timeout</xsl:when>
    <xsl:when test="$Code = 409">Conflict</xsl:when>
    <xsl:when test="$Code = 410">Gone</xsl:when>
    <xsl:when test="$Code = 411">Length Required</xsl:when>
    <xsl:when test="$Code = 412">Precondition Failed</xsl:when>
    <xsl:when test="$Code = 413">Request Entity Too Large</xsl:when>
    <xsl:when test="$Code = 414">Request-URI Too Long</xsl:when>
    <xsl:when test="$Code = 415">Unsupported Media Type</xsl:when>
    <xsl:when test="$Code = 416">Request Range Not Satisfiable</xsl:when>
    <xsl:when test="$Code = 417">Expectation Failed</xsl:when>
    <xsl:when test="$Code = 422">Unprocessable Entity</xsl:when>
    <xsl:when test="$Code = 423">Locked</xsl:when>
    <xsl:when test="$Code = 424">Failed Dependency</xsl:when>
    <xsl:when test="$Code = 426">Upgrade Required</xsl:when>
    <xsl:when test="$Code = 500">Internal Server Error</xsl:when>
    <xsl:when test="$Code = 501">Not Implemented</xsl:when>
    <xsl:when test="$Code = 502">Bad Gateway</xsl:when>
    <xsl:when test="$Code = 503">Service Unavailable</xsl:when>
    <xsl:when test="$Code = 504">Gateway Timeout</xsl:when>
    <xsl:when test="$Code = 505">HTTP Version Not Supported</xsl:when>
    <xsl:when test="$Code = 507">Insufficient Storage</xsl:when>
    <xsl:when test="$Code = 510">Not Extended</xsl:when>
    <xsl:otherwise>Unknown Error</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- A content-type number as a filter link (dynamic pages) and a link to its top-content page. -->
<xsl:template name="ContentType">
  <xsl:param name="ContentType"/>
  <xsl:if test="$IncludeDynamic = 1">
    <xsl:call-template name="FilterLink">
      <xsl:with-param name="Kind" select="13"/>
      <xsl:with-param name="Value" select="$ContentType"/>
    </xsl:call-template>
  </xsl:if>
  <xsl:choose>
    <xsl:when test="$ContentType = 1"><a href="TopOtherFiles.htm" title="Click to view the Top Other Files report">Other Files</a></xsl:when>
    <xsl:when test="$ContentType = 2"><a href="TopPageViews.htm" title="Click to view the Top Page Views report">Pages</a></xsl:when>
    <xsl:when test="$ContentType = 3"><a href="TopImages.htm" title="Click to view the Top Images report">Images</a></xsl:when>
    <xsl:when test="$ContentType = 4"><a href="TopDownloads.htm" title="Click to view the Top Downloads report">Downloads</a></xsl:when>
    <xsl:when test="$ContentType = 5"><a href="TopScripts.htm" title="Click to view the Top Scripts report">Scripts</a></xsl:when>
    <xsl:when test="$ContentType = 6"><a href="TopMediaFiles.htm" title="Click to view the Top Media Files report">Media Files</a></xsl:when>
    <xsl:when test="$ContentType = 7"><a href="TopSupportFiles.htm" title="Click to view the Top Support Files report">Support Files</a></xsl:when>
    <xsl:when test="$ContentType = 8"><a href="TopPrivateFiles.htm" title="Click to view the Top Private Files report">Private Files</a></xsl:when>
    <xsl:when test="$ContentType = 9"><a href="TopWebServices.htm" title="Click to view the Top Web Services report">Web Services</a></xsl:when>
    <xsl:when test="$ContentType = 10"><a href="TopAttacks.htm" title="Click to view the Top Attacks report">Attacks</a></xsl:when>
    <xsl:when test="$ContentType = 11">Ignored Files</xsl:when>
    <xsl:otherwise>Unknown</xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyDomain">
  <xsl:param name="Domain"/>
  <xsl:choose>
    <xsl:when test="$Domain = '-'">Unknown</xsl:when>
    <xsl:otherwise><xsl:value-of select="$Domain"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyDesc">
  <xsl:param name="Desc"/>
  <xsl:choose>
    <xsl:when test="$Desc = '-'">Unknown</xsl:when>
    <xsl:otherwise><xsl:value-of select="$Desc"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyIp">
  <xsl:param name="IP"/>
  <xsl:choose>
    <xsl:when test="$IP = '-'">N/A</xsl:when>
    <xsl:otherwise><xsl:value-of select="$IP"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyQueryString">
  <xsl:param name="Query"/>
  <xsl:choose>
    <xsl:when test="$Query = '-'">No query string</xsl:when>
    <xsl:otherwise><xsl:value-of select="$Query"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyReferrer">
  <xsl:param name="UserAgent"/>
  <xsl:choose>
    <xsl:when test="$UserAgent = '-'">No user agent</xsl:when>
    <xsl:otherwise><xsl:value-of select="$UserAgent"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyReferrer2">
  <xsl:param name="UrlRaw"/>
  <xsl:param name="UrlSplit"/>
  <xsl:choose>
    <xsl:when test="$UrlRaw = '-'">No referrer</xsl:when>
    <xsl:otherwise>
      <xsl:call-template name="ExternalLink">
        <xsl:with-param name="Href" select="$UrlRaw"/>
        <xsl:with-param name="Text" select="$UrlSplit"/>
      </xsl:call-template>
    </xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyProvider">
  <xsl:param name="Name"/>
  <xsl:param name="Url"/>
  <xsl:choose>
    <xsl:when test="$Url = '-'"><xsl:value-of select="$Name"/></xsl:when>
    <xsl:otherwise>
      <xsl:call-template name="ExternalLink">
        <xsl:with-param name="Href" select="$Url"/>
        <xsl:with-param name="Text" select="$Name"/>
      </xsl:call-template>
    </xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyBytes">
  <xsl:param name="BytesReceived"/>
  <xsl:choose>
    <xsl:when test="not(number($BytesReceived) &gt; 0)">0</xsl:when>
    <xsl:otherwise>
      <xsl:call-template name="PrettyPercent">
        <xsl:with-param name="Top" select="$BytesReceived"/>
        <xsl:with-param name="Bottom" select="$ReportTotals/BytesReceived"/>
      </xsl:call-template>
    </xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyVisit">
  <xsl:param name="Visitors"/>
  <xsl:choose>
    <xsl:when test="not(number($Visitors) &gt; 0)">0</xsl:when>
    <xsl:otherwise>
      <xsl:call-template name="PrettyPercent">
        <xsl:with-param name="Top" select="$Visitors"/>
        <xsl:with-param name="Bottom" select="$ReportTotals/Visitors"/>
        <xsl:with-param name="ShowPercentSign" select="0"/>
      </xsl:call-template>
    </xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="PrettyVisitors">
  <xsl:param name="Visitors"/>
  <xsl:choose>
    <xsl:when test="not(number($Visitors) &gt; 0)">0</xsl:when>
    <xsl:otherwise><xsl:value-of select="format-number(round($ReportTotals/PageViews div $Visitors), '#,##0')"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- A link that opens a new window, made only for http: and https: addresses; anything else
     (javascript:, data:, a relative or broken value from a log) is shown as plain text. -->
<xsl:template name="ExternalLink">
  <xsl:param name="Href"/>
  <xsl:param name="Text"/>
  <xsl:variable name="scheme" select="translate(substring($Href, 1, 8), 'HTPS', 'htps')"/>
  <xsl:choose>
    <xsl:when test="starts-with($scheme, 'http://') or starts-with($scheme, 'https://')">
      <a href="{$Href}" target="_blank" rel="noopener noreferrer"><xsl:value-of select="$Text"/></a>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$Text"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- A URL of the web site: a link to the site's UrlPrefix followed by the raw path, shown as the
     split text. Only a path that begins with "/" is joined to the prefix, so a log value such as
     "@host" or "javascript:" can never change which host the link points to. -->
<xsl:template name="SiteUrl">
  <xsl:param name="Raw"/>
  <xsl:param name="Split"/>
  <xsl:choose>
    <xsl:when test="starts-with($Raw, '/')">
      <xsl:call-template name="ExternalLink">
        <xsl:with-param name="Href" select="concat($ReportDomain/UrlPrefix, $Raw)"/>
        <xsl:with-param name="Text" select="$Split"/>
      </xsl:call-template>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$Split"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- A visitor's DNS name as a link to that host over HTTP. Names holding anything but host-name
     characters are shown as text only. -->
<xsl:template name="DnsNameLink">
  <xsl:param name="Name"/>
  <xsl:choose>
    <xsl:when test="string-length($Name) &gt; 0 and translate($Name, 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_', '') = ''">
      <xsl:call-template name="ExternalLink">
        <xsl:with-param name="Href" select="concat('http://', $Name)"/>
        <xsl:with-param name="Text" select="$Name"/>
      </xsl:call-template>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$Name"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- A small icon link that the analyser reads back when it is dropped on the New Report Set view:
     the filter-link prefix, the kind, "," and the value. -->
<xsl:template name="FilterLink">
  <xsl:param name="Kind"/>
  <xsl:param name="Value"/>
  <xsl:if test="$IncludeDynamic = 1">
    <xsl:choose>
      <xsl:when test="$Kind = 101">
        <a class="flink" href="{concat($FilterLinkPrefix, $Kind, ',', $Value)}" title="WHOIS lookup"><img src="CommonFiles/WhoIs.gif" width="11" height="10" border="0" alt="WHOIS lookup" style="margin-top: 3px; margin-right: 2px;"/></a>
      </xsl:when>
      <xsl:when test="$Kind = 102">
        <a class="flink" href="{concat($FilterLinkPrefix, $Kind, ',', $Value)}" title="Spam Referrer"><img src="CommonFiles/spam.gif" width="11" height="10" border="0" alt="Spam Referrer" style="margin-top: 3px; margin-right: 2px;"/></a>
      </xsl:when>
      <xsl:otherwise>
        <a class="flink" href="{concat($FilterLinkPrefix, $Kind, ',', $Value)}" title="Filter"><img src="CommonFiles/filter.gif" width="11" height="10" border="0" alt="Filter" style="margin-top: 3px; margin-right: 2px;"/></a>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:if>
</xsl:template>

<!-- An empty 11 by 10 icon that keeps the cells of a column aligned where a row has no link. -->
<xsl:template name="EmptyIcon">
  <xsl:if test="$IncludeDynamic = 1">
    <img src="CommonFiles/cm-fill.gif" width="11" height="10" border="0" alt="" style="margin-top: 3px; margin-right: 2px;"/>
  </xsl:if>
</xsl:template>

<!-- The rank cell: a coloured cell for the first ColorsMax ranks. -->
<xsl:template name="RankCell">
  <xsl:param name="Index"/>
  <xsl:choose>
    <xsl:when test="$Index &lt;= $ColorsMax"><td class="rank{$Index mod 10}"><xsl:value-of select="$Index"/></td></xsl:when>
    <xsl:otherwise><td class="rankother"><xsl:value-of select="$Index"/></td></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<!-- Text fit for an HTML comment: "--" would end the comment early. -->
<xsl:template name="CommentText">
  <xsl:param name="Text"/>
  <xsl:choose>
    <xsl:when test="contains($Text, '--')">
      <xsl:value-of select="substring-before($Text, '--')"/>
      <xsl:text>- -</xsl:text>
      <xsl:call-template name="CommentText">
        <xsl:with-param name="Text" select="substring-after($Text, '--')"/>
      </xsl:call-template>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$Text"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>


<!-- The average visit time of a day as the visits-per-day page shows it: the day's total seconds
     divided by the visits of all days, rounded. -->
<xsl:template name="AvgVisitDisplay">
  <xsl:param name="Total"/>
  <xsl:variable name="v" select="number($ReportTotals/Visits)"/>
  <xsl:choose>
    <xsl:when test="$v &gt; 0 and string(number($Total)) != 'NaN'">
      <xsl:call-template name="SecondsToHhmmss"><xsl:with-param name="Seconds" select="round($Total div $v)"/></xsl:call-template>
    </xsl:when>
    <xsl:otherwise>0:00:00</xsl:otherwise>
  </xsl:choose>
</xsl:template>


<!-- A total divided by the days of the date range analyzed. -->
<xsl:template name="PerDay">
  <xsl:param name="Value"/>
  <xsl:variable name="d" select="number($ReportTotals/Days)"/>
  <xsl:choose>
    <xsl:when test="$d &gt; 0 and string(number($Value)) != 'NaN'"><xsl:value-of select="format-number(round($Value div $d), '#,##0')"/></xsl:when>
    <xsl:otherwise>0</xsl:otherwise>
  </xsl:choose>
</xsl:template>

</xsl:stylesheet>
