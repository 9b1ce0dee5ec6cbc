<xsl:variable name="R" select="/ReportInfo/Results"/>
<xsl:variable name="T" select="/ReportInfo/Totals"/>
<table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">Visits Summary Data</td><xsl:if test="$IncludeDynamic = 1"><td class="help" align="right"><a href="#tips"><img src="CommonFiles/help.gif" width="21" height="25" border="0" alt="Tips for using this report"/></a></td></xsl:if></tr>
<tr><td colspan="2">
<table width="700" border="0" cellspacing="0" cellpadding="3" class="data summary">
<thead>
<tr class="daterange"><td colspan="2">Date range analyzed: <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@FirstDate"/> - <xsl:value-of select="/ReportInfo/General/DatesAnalyzed/@LastDate"/></td></tr>
<tr><td class="headtitles3">Visits</td><td class="headtitles3">Activity</td></tr>
</thead>
<tbody>
<tr><td class="url">Busiest day of the week</td><td class="url"><xsl:call-template name="DayNameFull"><xsl:with-param name="DayIndex" select="$R/ByDay/@BusiestDayIndex"/></xsl:call-template></td></tr>
<tr><td class="url">Slowest day of the week</td><td class="url"><xsl:call-template name="DayNameFull"><xsl:with-param name="DayIndex" select="$R/ByDay/@SlowestDayIndex"/></xsl:call-template></td></tr>
<tr><td class="url">Busiest date</td><td class="url"><xsl:value-of select="$R/BusiestDate/@Date"/> (<xsl:call-template name="Count"><xsl:with-param name="Value" select="$R/BusiestDate/@Visits"/></xsl:call-template> visits)</td></tr>
<tr><td class="url">Slowest date</td><td class="url"><xsl:value-of select="$R/SlowestDate/@Date"/> (<xsl:call-template name="Count"><xsl:with-param name="Value" select="$R/SlowestDate/@Visits"/></xsl:call-template> visits)</td></tr>
<tr><td class="url">Busiest hour of the day</td><td class="url"><xsl:call-template name="HourRangeOfDay"><xsl:with-param name="HourIndex" select="$R/ByHour/@BusiestHourIndex"/></xsl:call-template></td></tr>
<tr><td class="url">Slowest hour of the day</td><td class="url"><xsl:call-template name="HourRangeOfDay"><xsl:with-param name="HourIndex" select="$R/ByHour/@SlowestHourIndex"/></xsl:call-template></td></tr>
<tr><td class="url">Visits on weekdays (Monday to Friday)</td><td class="url"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/WeekDays/@Visits"/></xsl:call-template> (<xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="$T/WeekDays/@Visits"/><xsl:with-param name="Bottom" select="$T/Total/@Visits"/></xsl:call-template>)</td></tr>
<tr><td class="url">Visits on weekend days (Saturday and Sunday)</td><td class="url"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/WeekEndDays/@Visits"/></xsl:call-template> (<xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="$T/WeekEndDays/@Visits"/><xsl:with-param name="Bottom" select="$T/Total/@Visits"/></xsl:call-template>)</td></tr>
</tbody>
</table>
</td></tr>
</table>
<br/>
<table class="report" width="700" border="0" cellspacing="0" cellpadding="0">
<tr><td class="darktitles">Visits by Day of Week</td></tr>
<tr><td>
<table width="700" border="0" cellspacing="0" cellpadding="3">
<xsl:attribute name="class">data<xsl:if test="$HighlightRows = 1 and $IncludeDynamic = 1"> highlight</xsl:if></xsl:attribute>
<thead>
<tr><td class="headtitles3">Day of the Week</td><td class="headtitles2"># of Hits</td><td class="headtitles2">% of Hits</td><td class="headtitles2"># of Visits</td><td class="headtitles2">% of Visits</td><td class="headtitles2"># of Visitors</td><td class="headtitles2">% of Visitors</td></tr>
</thead>
<tbody>
<xsl:for-each select="$R/DayResults/Day">
<tr><td class="day"><xsl:call-template name="DayNameFull"><xsl:with-param name="DayIndex" select="@Index"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="@Hits"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="@Hits"/><xsl:with-param name="Bottom" select="$T/Total/@Hits"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="@Visits"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="@Visits"/><xsl:with-param name="Bottom" select="$T/Total/@Visits"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="Count"><xsl:with-param name="Value" select="@Visitors"/></xsl:call-template></td>
<td class="numsctr"><xsl:call-template name="PrettyPercent"><xsl:with-param name="Top" select="@Visitors"/><xsl:with-param name="Bottom" select="$T/Total/@Visitors"/></xsl:call-template></td></tr>
</xsl:for-each>
<tr class="totals"><td class="numstotl totlabel">Totals:</td>
<td class="numstotl"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/Total/@Hits"/></xsl:call-template></td><td class="numstotl">100.0%</td>
<td class="numstotl"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/Total/@Visits"/></xsl:call-template></td><td class="numstotl">100.0%</td>
<td class="numstotl"><xsl:call-template name="Count"><xsl:with-param name="Value" select="$T/Total/@Visitors"/></xsl:call-template></td><td class="numstotl">100.0%</td></tr>
</tbody>
</table>
</td></tr>
</table>
