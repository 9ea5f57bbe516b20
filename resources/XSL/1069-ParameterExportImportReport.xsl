<?xml version="1.0" encoding="utf-8"?>
<!-- The export/import report as an XHTML page. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns="http://www.w3.org/1999/xhtml">

  <xsl:output method="xml" encoding="utf-8" indent="yes"
      doctype-public="-//W3C//DTD XHTML 1.0 Strict//EN"
      doctype-system="http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"/>

  <xsl:template match="/ParameterExportImportReport">
    <html>
      <head>
        <title><xsl:value-of select="ReportHeader/Title"/></title>
        <style type="text/css">
          body { font-family: Verdana, sans-serif; font-size: 100%; margin-left: 0; margin-top: 0; line-height: 12px; }
          h1, h2 { color: white; background-color: #5C5C5C; border-bottom: 2px solid #D0D0D0; font-weight: normal; margin-left: -20px; }
          h1 { font-size: 140%; padding-bottom: 22px; padding-left: 30px; padding-top: 25px; }
          h2 { font-size: 120%; padding-bottom: 10px; padding-left: 30px; padding-top: 15px; margin-top: 2em; }
          .infos, .description { color: #5C5C5C; font-size: 75%; margin-left: 15px; }
          .title { color: #5C5C5C; font-size: 100%; font-weight: 900; }
          .tablehdr { font-weight: bold; color: #5C5C5C; background-color: #D0D0D0; border-top: 1px solid #dcdcdc; border-bottom: 1px solid #dcdcdc; text-align: left; }
          .Index { width: 60px; }
          .Sub { width: 40px; }
          .Param { width: 350px; }
          .Value, .ErrorCode { width: 100px; }
          .ProcessObject, .DirectAddress { width: 200px; }
          .tablerwd td { color: #5C5C5C; background-color: white; border-bottom: 1px solid #dcdcdc; }
          tr.remark td { border-bottom: none; }
          .remarktitle { font-weight: 900; }
          table { border-collapse: collapse; }
          hr.limiter { border: none; border-top: 1px solid #D0D0D0; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="*"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="ReportHeader">
    <h1><xsl:value-of select="Title"/></h1>
    <table class="infos">
      <col style="width: 65px"/>
      <col/>
      <tr><th valign="top">Date:</th><td><xsl:value-of select="Date"/></td></tr>
      <tr><th valign="top">File:</th><td><xsl:value-of select="File"/></td></tr>
      <tr><th valign="top">Device:</th><td><xsl:value-of select="Device"/></td></tr>
    </table>
    <hr class="limiter"/>
  </xsl:template>

  <xsl:template match="FileErrorReport | DeviceErrorReport">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
      <br/>
      <span class="description"><xsl:value-of select="Description"/></span>
    </p>
  </xsl:template>

  <!-- A network groups its reports in one block: a paragraph could not hold their tables. -->
  <xsl:template match="Network">
    <xsl:if test="string(Name) != ''">
      <h2><xsl:value-of select="Name"/></h2>
    </xsl:if>
    <div class="network">
      <xsl:apply-templates select="WriteObjectErrorReport"/>
      <xsl:apply-templates select="ReadObjectErrorReport"/>
      <xsl:apply-templates select="ObjectConversionReport"/>
      <xsl:apply-templates select="DirectAddressConversionReport"/>
    </div>
  </xsl:template>

  <xsl:template match="WriteObjectErrorReport | ReadObjectErrorReport">
    <xsl:variable name="withValue" select="self::WriteObjectErrorReport"/>
    <p class="title"><xsl:value-of select="Title"/></p>
    <table class="infos" style="width: 98%">
      <tr>
        <th class="tablehdr Index">Index</th>
        <th class="tablehdr Sub">Sub</th>
        <th class="tablehdr Param">Parameter</th>
        <xsl:if test="$withValue"><th class="tablehdr Value">Value</th></xsl:if>
        <th class="tablehdr ErrorCode">Error Code</th>
        <th class="tablehdr">Error Description</th>
      </tr>
      <xsl:for-each select="ObjectError">
        <tr class="tablerwd">
          <td><xsl:value-of select="Index"/></td>
          <td><xsl:value-of select="SubIndex"/></td>
          <td><xsl:value-of select="ParameterName"/></td>
          <xsl:if test="$withValue"><td><xsl:value-of select="Value"/></td></xsl:if>
          <td><xsl:value-of select="ErrorCode"/></td>
          <td><xsl:value-of select="ErrorDescription"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template name="VersionLine">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
      <xsl:text> </xsl:text>
      <span class="description">Software Version  <xsl:value-of select="OldVersion"/> -&gt; <xsl:value-of select="NewVersion"/></span>
    </p>
  </xsl:template>

  <xsl:template match="ObjectConversionReport">
    <xsl:call-template name="VersionLine"/>
    <table class="infos" style="width: 98%">
      <tr>
        <th class="tablehdr Index">Index</th>
        <th class="tablehdr Sub">Sub</th>
        <th class="tablehdr Param">Parameter</th>
        <th class="tablehdr Value">Old Value</th>
        <th class="tablehdr Value">New Value</th>
      </tr>
      <xsl:for-each select="ObjectConversion">
        <tr class="tablerwd">
          <td><xsl:value-of select="Index"/></td>
          <td><xsl:value-of select="SubIndex"/></td>
          <td><xsl:value-of select="ParameterName"/></td>
          <td><xsl:value-of select="OldValue"/></td>
          <td><xsl:value-of select="NewValue"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <xsl:if test="RemarkTitle">
      <table class="infos" style="width: 98%">
        <tr><th class="tablehdr remarktitle"><xsl:value-of select="RemarkTitle"/></th></tr>
        <xsl:for-each select="ObjectConversionRemark">
          <tr class="tablerwd remark"><td>- <xsl:value-of select="Remark"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="DirectAddressConversionReport">
    <xsl:call-template name="VersionLine"/>
    <table class="infos" style="width: 98%">
      <tr>
        <th class="tablehdr ProcessObject">Old Process Object</th>
        <th class="tablehdr DirectAddress">Old Direct Address</th>
        <th class="tablehdr ProcessObject">New Process Object</th>
        <th class="tablehdr DirectAddress">New Direct Address</th>
      </tr>
      <xsl:for-each select="DirectAddressConversion">
        <tr class="tablerwd">
          <td><xsl:value-of select="OldName"/></td>
          <td><xsl:value-of select="OldAddress"/></td>
          <td><xsl:value-of select="NewName"/></td>
          <td><xsl:value-of select="NewAddress"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

</xsl:stylesheet>
