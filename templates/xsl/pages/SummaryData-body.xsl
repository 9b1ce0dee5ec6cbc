<xsl:variable name="T" select="/ReportInfo/Totals"/>
<xsl:variable name="R" select="/ReportInfo/Results"/>
<table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">Summary Data</td><xsl:if test="$IncludeDynamic = 1"><td class="help" align="right"><a href="#tips"><img src="CommonFiles/help.gif" width="21" height="25" border="0" alt="Tips for using this report"/></a></td></xsl:if></tr>
<tr><td colspan="2">
<table width="700" border="0" cellspacing="0" cellpadding="3" class="data summary">
<thead>
<tr class="daterange"><td colspan="3">Date range analyzed: <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@FirstDate"/> - <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@LastDate"/></td></tr>
</thead>
<tbody>
<tr class="group"><td class="headtitles3" colspan="3">Hits</td></tr>
<tr><td class="url">Total hits</td><td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/Hits"/></xsl:call-template></td><td class="url"></td></tr>
<tr><td class="url">Average hits per day</td><td class="numsctr"><xsl:call-template name="PerDay"><xsl:with-param name="Value" select="$T/Hits"/></xsl:call-template></td><td class="url"></td></tr>
<tr class="group"><td class="headtitles3" colspan="3">Page Views</td></tr>
<tr><td class="url">Total page views</td><td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/PageViews"/></xsl:call-template></td><td class="url"></td></tr>
<tr><td class="url">Average page views per day</td><td class="numsctr"><xsl:call-template name="PerDay"><xsl:with-param name="Value" select="$T/PageViews"/></xsl:call-template></td><td class="url"></td></tr>
<tr><td class="url">Average page views per visitor</td><td class="numsctr"><xsl:call-template name="PrettyVisitors"><xsl:with-param name="Visitors" select="$T/Visitors"/></xsl:call-template></td><td class="url"></td></tr>
<tr class="group"><td class="headtitles3" colspan="3">Visits</td></tr>
<tr><td class="url">Total visits</td><td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/Visits"/></xsl:call-template></td><td class="url"></td></tr>
<tr><td class="url">Average visits per day</td><td class="numsctr"><xsl:call-template name="PerDay"><xsl:with-param name="Value" select="$T/Visits"/></xsl:call-template></td><td class="url"></td></tr>
<tr><td class="url">Average visit duration (HH:MM:SS)</td><td class="numsctr"><xsl:call-template name="SecondsToHhmmss"><xsl:with-param name="Seconds" select="$R/AverageVisitDuration"/></xsl:call-template></td><td class="url"></td></tr>
<tr><td class="url">Median visit duration (HH:MM:SS)</td><td class="numsctr"><xsl:call-template name="SecondsToHhmmss"><xsl:with-param name="Seconds" select="$R/MedianVisitDuration"/></xsl:call-template></td><td class="url"></td></tr>
<tr class="group"><td class="headtitles3" colspan="3">Visitors</td></tr>
<tr><td class="url">Total visitors</td><td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/Visitors"/></xsl:call-template></td><td class="url"></td></tr>
<tr><td class="url">Visitors who visited once</td><td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$R/VisitorsOnce"/></xsl:call-template></td><td class="numsctr"><xsl:call-template name="PrettyVisit"><xsl:with-param name="Visitors" select="$R/VisitorsOnce"/></xsl:call-template>%</td></tr>
<tr><td class="url">Visitors who visited more than once</td><td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$R/VisitorsMultiple"/></xsl:call-template></td><td class="numsctr"><xsl:call-template name="PrettyVisit"><xsl:with-param name="Visitors" select="$R/VisitorsMultiple"/></xsl:call-template>%</td></tr>
</tbody>
</table>
</td></tr>
</table>
<br/>
<table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">Top 10 Pages Viewed</td></tr>
<tr><td>
<table width="700" border="0" cellspacing="0" cellpadding="3">
<xsl:attribute name="class">data<xsl:if test="$HighlightRows = 1 and $IncludeDynamic = 1"> highlight</xsl:if></xsl:attribute>
<thead>
<tr><td class="headtitles2">Rank</td><td class="headtitles3">URL</td><td class="headtitles2"># of Page Views</td><td class="headtitles2">% of All Page Views</td><td class="headtitles2"># of Visits</td><td class="headtitles2">% of All Visits</td><td class="headtitles2">Bandwidth Used</td></tr>
</thead>
<tbody>
<xsl:for-each select="$R/TopPages/Result[@Index &lt; 11]">
<tr><xsl:call-template name="RankCell"><xsl:with-param name="Index" select="@Index"/></xsl:call-template>
<td class="url"><xsl:call-template name="FilterLink"><xsl:with-param name="Kind" select="8"/><xsl:with-param name="Value" select="Uri2/Raw"/></xsl:call-template><xsl:call-template name="SiteUrl"><xsl:with-param name="Raw" select="Uri2/Raw"/><xsl:with-param name="Split" select="Uri2/Split"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="@PageViews"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="@PageViews"/><xsl:with-param name="Bottom" select="$T/PageViews"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="@Visits"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="@Visits"/><xsl:with-param name="Bottom" select="$T/Visits"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="BytesDisplay"><xsl:with-param name="TempBytes" select="@Bytes"/></xsl:call-template></td></tr>
</xsl:for-each>
<xsl:variable name="Sum" select="$R/TopPages/Result[@Index &lt;= $RowsCount]"/>
<tr class="totals"><td class="rankother"></td><td class="numstotl totlabel">Totals for results above:</td>
<td class="numstotl"><xsl:call-template name="Count"><xsl:with-param name="Value" select="sum($Sum/@PageViews)"/></xsl:call-template></td>
<td class="numstotl"><xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="sum($Sum/@PageViews)"/><xsl:with-param name="Bottom" select="$T/PageViews"/><xsl:with-param name="FmtStr" select="'#,##0.0'"/><xsl:with-param name="DivZeroStr" select="'0.0'"/></xsl:call-template></td>
<td class="numstotl"><xsl:call-template name="Count"><xsl:with-param name="Value" select="sum($Sum/@Visits)"/></xsl:call-template></td>
<td class="numstotl"><xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="sum($Sum/@Visits)"/><xsl:with-param name="Bottom" select="$T/Visits"/><xsl:with-param name="FmtStr" select="'#,##0.0'"/><xsl:with-param name="DivZeroStr" select="'0.0'"/></xsl:call-template></td>
<td class="numstotl"><xsl:call-template name="BytesDisplay"><xsl:with-param name="TempBytes" select="sum($Sum/@Bytes)"/></xsl:call-template></td></tr>
</tbody>
</table>
</td></tr>
</table>
