<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="ISO-8859-1"/>
  <xsl:template match="/Report">
    <html><body><xsl:for-each select="Object"><p><xsl:value-of select="@Name"/>: <xsl:value-of select="."/></p></xsl:for-each></body></html>
  </xsl:template>
</xsl:stylesheet>
