<?xml version="1.0"?>
<xsl:stylesheet version="1.1" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/>
<xsl:param name="Target" select="'/tmp/lv-xsl-should-not-exist.txt'"/>
<xsl:template match="/"><xsl:document href="{$Target}" method="text">owned</xsl:document>done</xsl:template>
</xsl:stylesheet>
