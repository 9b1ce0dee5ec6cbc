<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/>
<xsl:template match="/">secret=<xsl:value-of select="document('secret.xml')/secret"/></xsl:template>
</xsl:stylesheet>
