<?xml version="1.0"?>
<!-- Prints the title of the item whose GUID is put in for the placeholder. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:value-of select="(//*[local-name() = 'item'][@GUID = '{{GUID}}'])[1]/*[local-name() = 'title']"/>
  </xsl:template>
</xsl:stylesheet>
