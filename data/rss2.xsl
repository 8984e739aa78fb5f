<?xml version="1.0"?>
<!--
  Item page for channel stores of RSS 0.9x and 2.0 feeds.

  Before every page the program replaces each {{GUID}} with the GUID of the item to show, so the
  placeholder stays inside XPath string literals (never inside an attribute value template, where
  the braces of a GUID would be read as an expression). The working copy is written as UTF-16:
  the declaration above names no encoding. Item pages run no script.

  The program also puts in the item's link and the base of its content's references, resolved
  where the feed meant them (the xml:base in force, else the item's link, else the feed's
  address): the page itself lies in the data folder, where a relative address would lead. They go
  in as text of the two variables below, never into an expression; empty when it knows none.

  Elements are matched by local name, as the program matches them: stores keep the feed's own
  namespaces, and some feeds prefix their items.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" doctype-system="about:legacy-compat" indent="no"/>
  <xsl:decimal-format name="pl" decimal-separator="," grouping-separator="."/>

  <xsl:variable name="resolvedLink">{{LINK}}</xsl:variable>
  <xsl:variable name="base">{{BASE}}</xsl:variable>

  <xsl:variable name="item" select="(//*[local-name() = 'item'][@GUID = '{{GUID}}'])[1]"/>
  <xsl:variable name="channel" select="/*/*[local-name() = 'channel'][1]"/>
  <xsl:variable name="channelTitle" select="normalize-space($channel/*[local-name() = 'title'][1])"/>
  <xsl:variable name="channelLink" select="normalize-space($channel/*[local-name() = 'link'][normalize-space()][1])"/>
  <xsl:variable name="title" select="normalize-space($item/*[local-name() = 'title'][1])"/>
  <!-- A link element with text: an Atom link beside it is empty and carries href instead. -->
  <xsl:variable name="storedLink" select="normalize-space($item/*[local-name() = 'link'][normalize-space()][1])"/>
  <xsl:variable name="link">
    <xsl:choose>
      <xsl:when test="string($resolvedLink) != ''"><xsl:value-of select="$resolvedLink"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="$storedLink"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="description" select="$item/*[local-name() = 'description'][normalize-space()][1]"/>
  <!-- A pubDate that the store could not turn into a date may hold no digit at all. -->
  <xsl:variable name="pubDate" select="normalize-space($item/*[local-name() = 'pubDate'][translate(., '0123456789', '') != .][1])"/>
  <xsl:variable name="dcDate" select="normalize-space($item/*[local-name() = 'date'][normalize-space()][last()])"/>
  <xsl:variable name="creators" select="$item/*[local-name() = 'creator'][normalize-space()]"/>
  <xsl:variable name="author" select="normalize-space($item/*[local-name() = 'author'][normalize-space()][1])"/>
  <!-- RSS 2.0 enclosures (url, type, length), as the program also writes those of Atom and JSON
       feeds; mod_enclosure's rdf:resource, enc:type and enc:length alike. -->
  <xsl:variable name="enclosures"
      select="$item/*[local-name() = 'enclosure'][normalize-space(@url) != '' or normalize-space(@*[local-name() = 'resource']) != '']"/>

  <xsl:template match="/">
    <html lang="pl">
      <head>
        <xsl:if test="string($base) != ''">
          <base href="{$base}"/>
        </xsl:if>
        <title>
          <xsl:choose>
            <xsl:when test="$title != ''"><xsl:value-of select="$title"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$channelTitle"/></xsl:otherwise>
          </xsl:choose>
        </title>
        <style>
          html { background: #eef0f3; color-scheme: light; }
          body {
            margin: 0; padding: 1.75em 1.25em 3em;
            font-family: system-ui, -apple-system, "Segoe UI", Roboto, Ubuntu, Cantarell, "Noto Sans",
              "DejaVu Sans", "Liberation Sans", Arial, sans-serif;
            font-size: 1rem; line-height: 1.55; color: #1f2328;
            -webkit-text-size-adjust: 100%;
          }
          a { color: #0b57d0; }
          a:visited { color: #5b3aa8; }
          a:hover { color: #0842a0; }
          .item {
            max-width: 42em; margin: 0 auto; padding: 1.6em 2em 1.9em;
            background: #fff; border: 1px solid #dde1e6; border-radius: 10px;
            box-shadow: 0 1px 3px rgba(31, 35, 40, 0.06);
          }
          .channel {
            margin: 0 0 0.5em; font-size: 0.78em; font-weight: 600;
            letter-spacing: 0.06em; text-transform: uppercase; color: #6a737d;
          }
          .channel a, .channel a:visited { color: inherit; text-decoration: none; }
          .channel a:hover { color: #0b57d0; }
          header { padding-bottom: 1.1em; border-bottom: 1px solid #eceef1; }
          header:last-child { padding-bottom: 0; border-bottom: 0; }
          h1 {
            margin: 0 0 0.45em; font-size: 1.65em; line-height: 1.25; font-weight: 700;
            color: #15181c; overflow-wrap: break-word;
          }
          h1:last-child { margin-bottom: 0; }
          h1 a, h1 a:visited { color: inherit; text-decoration: none; }
          h1 a:hover { color: #0b57d0; text-decoration: underline; text-decoration-thickness: 1px; }
          h1 .untitled { color: #8a929b; font-style: italic; font-weight: 400; }
          .meta { margin: 0; font-size: 0.9em; color: #59636e; }
          .meta span { white-space: nowrap; }
          .meta span + span::before { content: "\00B7"; margin: 0 0.65em; color: #b3bac1; }
          .meta .label { color: #8a929b; }
          .content { margin-top: 1.3em; overflow-wrap: break-word; }
          .content::after { content: ""; display: block; clear: both; }
          .content > :first-child { margin-top: 0; }
          .content img, .content video { max-width: 100%; height: auto; }
          .content iframe, .content embed, .content object, .content table { max-width: 100%; }
          .content pre { overflow-x: auto; padding: 0.75em 1em; background: #f6f8fa; border-radius: 6px; font-size: 0.9em; }
          .content blockquote { margin: 1em 0; padding: 0.1em 1em; border-left: 3px solid #d0d7de; color: #4b535c; }
          .more { margin: 1.8em 0 0; }
          .more a, .more a:visited {
            display: inline-block; padding: 0.55em 1.1em; border-radius: 6px;
            background: #0b57d0; color: #fff; font-weight: 600; text-decoration: none;
          }
          .more a:hover { background: #0842a0; }
          .more a::after { content: "\00A0\2192"; }
          .absent { margin: 1.2em 0 0; color: #59636e; }
          .enclosures {
            margin: 1.6em 0 0; padding: 0.85em 1.1em 0.9em;
            background: #f6f8fa; border: 1px solid #e4e8ec; border-radius: 8px;
          }
          .enclosures h2 {
            margin: 0 0 0.45em; font-size: 0.78em; font-weight: 600;
            letter-spacing: 0.06em; text-transform: uppercase; color: #6a737d;
          }
          .enclosures ul { margin: 0; padding: 0; list-style: none; }
          .enclosures li { margin: 0.25em 0 0; overflow-wrap: anywhere; }
          .enclosures li a { font-weight: 600; }
          .enclosures .details { margin-left: 0.6em; font-size: 0.9em; color: #59636e; white-space: nowrap; }
          @media (max-width: 34em) {
            html { background: #fff; }
            body { padding: 1em 1em 2em; }
            .item { padding: 0; border: 0; border-radius: 0; box-shadow: none; }
            h1 { font-size: 1.4em; }
          }
          @media screen and (prefers-color-scheme: dark) {
            html { background: #17191d; color-scheme: dark; }
            body { color: #e3e6ea; }
            a { color: #8ab4f8; }
            a:visited { color: #c5a3ff; }
            a:hover { color: #aecbfa; }
            .item { background: #202329; border-color: #30353d; box-shadow: none; }
            .channel { color: #9aa3ad; }
            .channel a:hover { color: #8ab4f8; }
            header { border-bottom-color: #30353d; }
            h1 { color: #f1f3f5; }
            h1 a:hover { color: #8ab4f8; }
            h1 .untitled, .meta .label { color: #8d96a0; }
            .meta, .absent, .enclosures .details { color: #a9b1ba; }
            .enclosures { background: #2a2e35; border-color: #3d434c; }
            .enclosures h2 { color: #9aa3ad; }
            .meta span + span::before { color: #5c646d; }
            .content pre { background: #2a2e35; }
            .content blockquote { border-left-color: #3d434c; color: #b4bcc5; }
            .more a, .more a:visited { background: #8ab4f8; color: #10151c; }
            .more a:hover { background: #aecbfa; }
          }
          @media print {
            html, body { background: #fff; }
            body { padding: 0; }
            .item { max-width: none; padding: 0; border: 0; box-shadow: none; }
            .more a { padding: 0; background: none; color: #0b57d0; }
            .more a::after { content: " (" attr(href) ")"; font-weight: 400; }
            .enclosures { background: none; }
          }
        </style>
      </head>
      <!-- The page address names the item as a fragment; the body carries that id, so the view
           stays at the top of the page. -->
      <body>
        <xsl:if test="$item">
          <xsl:attribute name="id"><xsl:value-of select="$item/@GUID"/></xsl:attribute>
        </xsl:if>
        <xsl:choose>
          <xsl:when test="$item">
            <xsl:call-template name="item"/>
          </xsl:when>
          <xsl:otherwise>
            <main class="item">
              <xsl:call-template name="channel"/>
              <p class="absent">Tej wiadomości nie ma już w kanale. Odśwież listę nagłówków.</p>
            </main>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="item">
    <main class="item">
      <header>
        <xsl:call-template name="channel"/>
        <h1>
          <xsl:choose>
            <xsl:when test="$link != ''">
              <a href="{$link}"><xsl:call-template name="title"/></a>
            </xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="title"/>
            </xsl:otherwise>
          </xsl:choose>
        </h1>
        <xsl:call-template name="meta"/>
      </header>
      <xsl:if test="$description">
        <!-- Feeds send their HTML as text (escaped or in CDATA); it is written out as markup. -->
        <div class="content">
          <xsl:value-of select="$description" disable-output-escaping="yes"/>
        </div>
      </xsl:if>
      <xsl:if test="$enclosures">
        <section class="enclosures">
          <h2>Załączniki</h2>
          <ul>
            <xsl:for-each select="$enclosures">
              <xsl:call-template name="enclosure"/>
            </xsl:for-each>
          </ul>
        </section>
      </xsl:if>
      <xsl:if test="$link != ''">
        <p class="more">
          <a href="{$link}">
            <xsl:text>Czytaj całość w serwisie</xsl:text>
            <xsl:call-template name="host">
              <xsl:with-param name="url" select="$link"/>
            </xsl:call-template>
          </a>
        </p>
      </xsl:if>
    </main>
  </xsl:template>

  <xsl:template name="title">
    <xsl:choose>
      <xsl:when test="$title != ''"><xsl:value-of select="$title"/></xsl:when>
      <xsl:otherwise><span class="untitled">(bez tytułu)</span></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="channel">
    <xsl:if test="$channelTitle != ''">
      <p class="channel">
        <xsl:choose>
          <xsl:when test="$channelLink != ''">
            <a href="{$channelLink}"><xsl:value-of select="$channelTitle"/></a>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="$channelTitle"/>
          </xsl:otherwise>
        </xsl:choose>
      </p>
    </xsl:if>
  </xsl:template>

  <xsl:template name="meta">
    <xsl:variable name="date">
      <xsl:choose>
        <xsl:when test="$pubDate != ''"><xsl:value-of select="$pubDate"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$dcDate"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$date != '' or $creators or $author != ''">
      <p class="meta">
        <xsl:if test="$date != ''">
          <span>
            <span class="label">Data: </span>
            <time datetime="{$date}">
              <xsl:call-template name="date">
                <xsl:with-param name="text" select="$date"/>
              </xsl:call-template>
            </time>
          </span>
        </xsl:if>
        <xsl:choose>
          <xsl:when test="$creators">
            <span>
              <span class="label">Autor: </span>
              <xsl:for-each select="$creators">
                <xsl:if test="position() > 1">, </xsl:if>
                <xsl:value-of select="normalize-space()"/>
              </xsl:for-each>
            </span>
          </xsl:when>
          <xsl:when test="$author != ''">
            <span>
              <span class="label">Autor: </span>
              <xsl:value-of select="$author"/>
            </span>
          </xsl:when>
        </xsl:choose>
      </p>
    </xsl:if>
  </xsl:template>

  <!-- YYYY-MM-DD (with anything after it, as in 2003-06-10T04:00:00Z) as "10 czerwca 2003";
       any other text as it stands. -->
  <xsl:template name="date">
    <xsl:param name="text"/>
    <xsl:variable name="y" select="substring($text, 1, 4)"/>
    <xsl:variable name="m" select="substring($text, 6, 2)"/>
    <xsl:variable name="d" select="substring($text, 9, 2)"/>
    <xsl:variable name="month"
        select="substring-before(substring-after('|01stycznia|02lutego|03marca|04kwietnia|05maja|06czerwca|07lipca|08sierpnia|09września|10października|11listopada|12grudnia|', concat('|', $m)), '|')"/>
    <xsl:choose>
      <xsl:when test="substring($text, 5, 1) = '-' and substring($text, 8, 1) = '-'
                      and string-length($d) = 2 and translate(concat($y, $m, $d), '0123456789', '') = ''
                      and $month != '' and $d >= 1 and $d &lt;= 31">
        <xsl:value-of select="concat(number($d), ' ', $month, ' ', $y)"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$text"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- " example.com" for http://www.example.com/path?query; nothing when the link has no host. -->
  <xsl:template name="host">
    <xsl:param name="url"/>
    <xsl:variable name="rest" select="substring-after($url, '://')"/>
    <xsl:variable name="authority"
        select="substring-before(concat(substring-before(concat(substring-before(concat($rest, '/'), '/'), '?'), '?'), '#'), '#')"/>
    <xsl:variable name="hostPort">
      <xsl:choose>
        <xsl:when test="contains($authority, '@')"><xsl:value-of select="substring-after($authority, '@')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$authority"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="host">
      <xsl:choose>
        <xsl:when test="starts-with($hostPort, 'www.')"><xsl:value-of select="substring($hostPort, 5)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$hostPort"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="$host != ''">
      <xsl:value-of select="concat(' ', $host)"/>
    </xsl:if>
  </xsl:template>

  <!-- One enclosure: its file name as a link, then its type and size. -->
  <xsl:template name="enclosure">
    <xsl:variable name="url">
      <xsl:choose>
        <xsl:when test="normalize-space(@url) != ''"><xsl:value-of select="normalize-space(@url)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="normalize-space(@*[local-name() = 'resource'])"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="type" select="normalize-space(@*[local-name() = 'type'])"/>
    <xsl:variable name="length" select="normalize-space(@*[local-name() = 'length'])"/>
    <xsl:variable name="size">
      <xsl:if test="translate($length, '0123456789', '') = '' and number($length) > 0">
        <xsl:call-template name="size">
          <xsl:with-param name="bytes" select="number($length)"/>
        </xsl:call-template>
      </xsl:if>
    </xsl:variable>
    <li>
      <!-- A file is for the user's own program, never for the page: it opens as a new window does. -->
      <a href="{$url}" target="_blank">
        <xsl:call-template name="fileName">
          <xsl:with-param name="url" select="$url"/>
        </xsl:call-template>
      </a>
      <xsl:if test="$type != '' or string($size) != ''">
        <xsl:text> </xsl:text>
        <span class="details">
          <xsl:value-of select="$type"/>
          <xsl:if test="$type != '' and string($size) != ''"> · </xsl:if>
          <xsl:value-of select="$size"/>
        </span>
      </xsl:if>
    </li>
  </xsl:template>

  <!-- A size in bytes as people read it: "640 B", "12,5 kB", "1,5 MB", "2 GB" (powers of 1024). -->
  <xsl:template name="size">
    <xsl:param name="bytes"/>
    <xsl:choose>
      <xsl:when test="$bytes &lt; 1024"><xsl:value-of select="concat($bytes, ' B')"/></xsl:when>
      <xsl:when test="$bytes &lt; 1048576">
        <xsl:value-of select="concat(format-number($bytes div 1024, '0,#', 'pl'), ' kB')"/>
      </xsl:when>
      <xsl:when test="$bytes &lt; 1073741824">
        <xsl:value-of select="concat(format-number($bytes div 1048576, '0,#', 'pl'), ' MB')"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="concat(format-number($bytes div 1073741824, '0,#', 'pl'), ' GB')"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The last segment of the URL's path, its escapes read as UTF-8 ("Rozmowa%20o%20%C5%82odziach.mp3"
       as "Rozmowa o łodziach.mp3"); the URL itself when the path ends in "/". Only the path's end
       and the name's start are looked at, so no address makes the templates recurse deeply. -->
  <xsl:template name="fileName">
    <xsl:param name="url"/>
    <xsl:variable name="path" select="substring-before(concat(substring-before(concat($url, '#'), '#'), '?'), '?')"/>
    <xsl:variable name="segment">
      <xsl:call-template name="lastSegment">
        <xsl:with-param name="path" select="substring($path, string-length($path) - 399)"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="string($segment) = ''"><xsl:value-of select="substring($url, 1, 200)"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="unescape">
          <xsl:with-param name="text" select="substring($segment, 1, 200)"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="lastSegment">
    <xsl:param name="path"/>
    <xsl:choose>
      <xsl:when test="contains($path, '/')">
        <xsl:call-template name="lastSegment">
          <xsl:with-param name="path" select="substring-after($path, '/')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$path"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The printable ASCII characters from the space on: code c is substring($ascii, c - 31, 1). -->
  <xsl:variable name="ascii"> !"#$%&amp;'()*+,-./0123456789:;&lt;=&gt;?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~</xsl:variable>

  <!-- The value of two hexadecimal digits; nothing when they are none. -->
  <xsl:template name="byte">
    <xsl:param name="hex"/>
    <xsl:variable name="digits" select="translate($hex, 'ABCDEF', 'abcdef')"/>
    <xsl:if test="string-length($digits) = 2 and translate($digits, '0123456789abcdef', '') = ''">
      <xsl:value-of select="string-length(substring-before('0123456789abcdef', substring($digits, 1, 1))) * 16
                            + string-length(substring-before('0123456789abcdef', substring($digits, 2, 1)))"/>
    </xsl:if>
  </xsl:template>

  <!-- text with each %XX escape of a printable ASCII character or of a whole UTF-8 sequence read
       as that character (a character reference); any other "%" stays as written. -->
  <xsl:template name="unescape">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '%')">
        <xsl:value-of select="substring-before($text, '%')"/>
        <xsl:variable name="rest" select="substring-after($text, '%')"/>
        <xsl:variable name="b1">
          <xsl:call-template name="byte"><xsl:with-param name="hex" select="substring($rest, 1, 2)"/></xsl:call-template>
        </xsl:variable>
        <xsl:variable name="b2">
          <xsl:if test="substring($rest, 3, 1) = '%'">
            <xsl:call-template name="byte"><xsl:with-param name="hex" select="substring($rest, 4, 2)"/></xsl:call-template>
          </xsl:if>
        </xsl:variable>
        <xsl:variable name="b3">
          <xsl:if test="substring($rest, 6, 1) = '%'">
            <xsl:call-template name="byte"><xsl:with-param name="hex" select="substring($rest, 7, 2)"/></xsl:call-template>
          </xsl:if>
        </xsl:variable>
        <xsl:variable name="b4">
          <xsl:if test="substring($rest, 9, 1) = '%'">
            <xsl:call-template name="byte"><xsl:with-param name="hex" select="substring($rest, 10, 2)"/></xsl:call-template>
          </xsl:if>
        </xsl:variable>
        <xsl:variable name="c2" select="$b2 >= 128 and $b2 &lt; 192"/>
        <xsl:variable name="c3" select="$c2 and $b3 >= 128 and $b3 &lt; 192"/>
        <xsl:variable name="c4" select="$c3 and $b4 >= 128 and $b4 &lt; 192"/>
        <xsl:variable name="code3" select="($b1 - 224) * 4096 + ($b2 - 128) * 64 + ($b3 - 128)"/>
        <xsl:variable name="code4" select="($b1 - 240) * 262144 + ($b2 - 128) * 4096 + ($b3 - 128) * 64 + ($b4 - 128)"/>
        <xsl:variable name="units">
          <xsl:choose>
            <xsl:when test="$b1 >= 32 and $b1 &lt; 127">1</xsl:when>
            <xsl:when test="$b1 >= 194 and $b1 &lt; 224 and $c2">2</xsl:when>
            <xsl:when test="$b1 >= 224 and $b1 &lt; 240 and $c3 and $code3 >= 2048
                            and ($code3 &lt; 55296 or $code3 > 57343)">3</xsl:when>
            <xsl:when test="$b1 >= 240 and $b1 &lt; 245 and $c4 and $code4 >= 65536 and $code4 &lt; 1114112">4</xsl:when>
            <xsl:otherwise>0</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:choose>
          <xsl:when test="$units = 0">%</xsl:when>
          <xsl:when test="$units = 1"><xsl:value-of select="substring($ascii, $b1 - 31, 1)"/></xsl:when>
          <xsl:when test="$units = 2">
            <xsl:value-of select="concat('&amp;#', ($b1 - 192) * 64 + ($b2 - 128), ';')" disable-output-escaping="yes"/>
          </xsl:when>
          <xsl:when test="$units = 3">
            <xsl:value-of select="concat('&amp;#', $code3, ';')" disable-output-escaping="yes"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:value-of select="concat('&amp;#', $code4, ';')" disable-output-escaping="yes"/>
          </xsl:otherwise>
        </xsl:choose>
        <xsl:call-template name="unescape">
          <xsl:with-param name="text" select="substring($rest, 1 + 3 * $units - number($units > 0))"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

</xsl:stylesheet>
