<?xml version="1.0" encoding="UTF-8"?>
<!-- The softphone stylesheet that the CRM serves: turns the softphone
     document (root CTIUserInterface) into the HTML of the page's softphone
     area. A click writes a command "ID?NAME=value&..." into the page's hidden
     input "softphoneCommand". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <!-- Display texts of the fixed ids of status lines, progress bars and
       line messages; an id without an entry is shown as it is. -->
  <xsl:template name="text-of">
    <xsl:param name="id"/>
    <xsl:choose>
      <xsl:when test="$id = 'INITIALIZING'">Starting the softphone...</xsl:when>
      <xsl:when test="$id = 'CONNECTING'">Connecting to the telephony server...</xsl:when>
      <xsl:when test="$id = 'RECONNECTING'">Reconnecting to the telephony server...</xsl:when>
      <xsl:when test="$id = 'CONNECTION_FAILED'">Could not connect to the telephony server.</xsl:when>
      <xsl:when test="$id = 'LOGGING_IN'">Logging in...</xsl:when>
      <xsl:when test="$id = 'LOGGED_IN'">Logged in.</xsl:when>
      <xsl:when test="$id = 'NO_RESULTS_FOUND'">No matching records found.</xsl:when>
      <xsl:otherwise><xsl:value-of select="$id"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- onclick text that sends a command; $command is already quoted for JavaScript. -->
  <xsl:template name="send">
    <xsl:param name="command"/>
    <xsl:text>document.getElementById('softphoneCommand').value=</xsl:text>
    <xsl:value-of select="$command"/>
    <xsl:text>;return false;</xsl:text>
  </xsl:template>

  <xsl:template match="/CTIUserInterface">
    <div class="ctiSoftphone" data-logged-in="{@LOGGED_IN}">
      <xsl:apply-templates/>
    </div>
  </xsl:template>

  <xsl:template match="CTIStaticText">
    <xsl:if test="@ID != '' or @LABEL">
      <div class="ctiStatus">
        <xsl:if test="@ERROR = 'true'"><xsl:attribute name="class">ctiStatus ctierror</xsl:attribute></xsl:if>
        <xsl:call-template name="text-of"><xsl:with-param name="id" select="@ID"/></xsl:call-template>
        <xsl:if test="@LABEL"><xsl:text> </xsl:text><xsl:value-of select="@LABEL"/></xsl:if>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template match="CTIProgressBar">
    <div class="ctiProgress">
      <xsl:call-template name="text-of"><xsl:with-param name="id" select="@ID"/></xsl:call-template>
      <xsl:if test="@LABEL"><xsl:text> </xsl:text><xsl:value-of select="@LABEL"/></xsl:if>
    </div>
  </xsl:template>

  <!-- A form: its edit boxes and check boxes, and buttons that send every
       field of the form as a parameter. -->
  <xsl:template match="CTIForm">
    <div class="ctiForm">
      <xsl:for-each select="CTIEditBox">
        <label><xsl:value-of select="@LABEL"/>
          <input id="ctiField_{@ID}" type="text" value="{@VALUE}">
            <xsl:if test="@PASSWORD = 'true'">
              <xsl:attribute name="type">password</xsl:attribute>
              <xsl:attribute name="value"/>
            </xsl:if>
          </input>
        </label>
      </xsl:for-each>
      <xsl:for-each select="CTICheckbox">
        <label>
          <input id="ctiField_{@ID}" type="checkbox">
            <xsl:if test="@CHECKED = 'true'"><xsl:attribute name="checked">checked</xsl:attribute></xsl:if>
          </input>
          <xsl:value-of select="@LABEL"/>
        </label>
      </xsl:for-each>
      <xsl:apply-templates select="CTIStaticText | CTIInfoField"/>
      <xsl:for-each select="CTIButton">
        <button type="button" class="ctiButton">
          <xsl:attribute name="onclick">
            <xsl:call-template name="send">
              <xsl:with-param name="command">
                <xsl:text>'</xsl:text><xsl:value-of select="@ID"/><xsl:text>?'</xsl:text>
                <xsl:for-each select="../CTIEditBox">
                  <xsl:text>+'</xsl:text>
                  <xsl:if test="position() &gt; 1">&amp;</xsl:if>
                  <xsl:value-of select="@ID"/>
                  <xsl:text>='+encodeURIComponent(document.getElementById('ctiField_</xsl:text>
                  <xsl:value-of select="@ID"/>
                  <xsl:text>').value)</xsl:text>
                </xsl:for-each>
              </xsl:with-param>
            </xsl:call-template>
          </xsl:attribute>
          <xsl:value-of select="@LABEL"/>
          <xsl:if test="not(@LABEL)"><xsl:value-of select="@ID"/></xsl:if>
        </button>
      </xsl:for-each>
    </div>
  </xsl:template>

  <xsl:template match="CTIAgent">
    <div class="ctiAgent">
      <select class="ctiAgentState"
              onchange="document.getElementById('softphoneCommand').value='AGENT_STATE?ID='+this.value;">
        <xsl:for-each select="CTIAgentState">
          <xsl:sort select="@ORDER" data-type="number"/>
          <option value="{@ID}">
            <xsl:if test="@SELECTED = 'true'"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
            <xsl:value-of select="@LABEL"/>
            <xsl:if test="not(@LABEL) or @LABEL = ''"><xsl:value-of select="@ID"/></xsl:if>
          </option>
        </xsl:for-each>
      </select>
    </div>
  </xsl:template>

  <xsl:template match="CTIReasonCodeSet">
    <div class="ctiReasonCodes">
      <xsl:for-each select="CTIReasonCode">
        <a href="#" class="ctiReasonCode">
          <xsl:if test="@SELECTED = 'true'"><xsl:attribute name="class">ctiReasonCode selected</xsl:attribute></xsl:if>
          <xsl:attribute name="onclick">
            <xsl:call-template name="send">
              <xsl:with-param name="command">
                <xsl:text>'</xsl:text><xsl:value-of select="../@ID"/><xsl:text>?ID=</xsl:text>
                <xsl:value-of select="@ID"/>
                <xsl:if test="../@CALL_OBJECT_ID">&amp;CALL_OBJECT_ID=<xsl:value-of select="../@CALL_OBJECT_ID"/></xsl:if>
                <xsl:text>'</xsl:text>
              </xsl:with-param>
            </xsl:call-template>
          </xsl:attribute>
          <xsl:value-of select="@LABEL"/>
        </a>
      </xsl:for-each>
    </div>
  </xsl:template>

  <xsl:template match="CTILine">
    <div class="ctiLine" id="ctiLine{@LINE_NUMBER}" data-state="{@STATE}">
      <div class="ctiLineState"><xsl:value-of select="@STATE"/></div>
      <xsl:apply-templates select="CTIParty | CTITimer"/>
      <div class="ctiLineButtons">
        <xsl:for-each select="CTIButton">
          <button type="button" class="ctiButton" style="background-color:{@COLOR}">
            <xsl:attribute name="onclick">
              <xsl:call-template name="send">
                <xsl:with-param name="command">'<xsl:value-of select="@ID"/>?LINE_NUMBER=<xsl:value-of select="../@LINE_NUMBER"/>'</xsl:with-param>
              </xsl:call-template>
            </xsl:attribute>
            <xsl:choose>
              <xsl:when test="@ICON_URL and @LONG_STYLE != 'true'"><img src="{@ICON_URL}" alt="{@ID}"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="@ID"/></xsl:otherwise>
            </xsl:choose>
          </button>
        </xsl:for-each>
      </div>
      <xsl:apply-templates select="CTIDialpad | CTIStaticText"/>
    </div>
  </xsl:template>

  <xsl:template match="CTITimer">
    <span class="ctiTimer" id="{@ID}">
      <xsl:value-of select="@MINUTES"/>:<xsl:if test="string-length(@SECONDS) = 1">0</xsl:if><xsl:value-of select="@SECONDS"/>
    </span>
  </xsl:template>

  <xsl:template match="CTIDialpad">
    <div class="ctiDialpad" data-type="{@TYPE}">
      <input id="ctiDial{../@LINE_NUMBER}" type="text" value="{@NUMBER}"/>
      <button type="button" class="ctiButton">
        <xsl:attribute name="onclick">
          <xsl:call-template name="send">
            <xsl:with-param name="command">'DIAL?LINE_NUMBER=<xsl:value-of select="../@LINE_NUMBER"/>&amp;DN='+encodeURIComponent(document.getElementById('ctiDial<xsl:value-of select="../@LINE_NUMBER"/>').value)</xsl:with-param>
          </xsl:call-template>
        </xsl:attribute>
        <xsl:text>DIAL</xsl:text>
      </button>
    </div>
  </xsl:template>

  <xsl:template match="CTIParty">
    <div class="ctiParty" data-type="{@TYPE}">
      <xsl:apply-templates select="CTIInfoField"/>
      <xsl:apply-templates select="CTIRelatedObjectSet"/>
    </div>
  </xsl:template>

  <xsl:template match="CTIInfoField">
    <div class="ctiInfoField">
      <span class="ctiLabel"><xsl:value-of select="@LABEL"/><xsl:if test="not(@LABEL)"><xsl:value-of select="@ID"/></xsl:if></span>
      <xsl:text> </xsl:text>
      <xsl:choose>
        <xsl:when test="@HREF"><a href="{@HREF}"><xsl:value-of select="@VALUE"/></a></xsl:when>
        <xsl:otherwise><span class="ctiValue"><xsl:value-of select="@VALUE"/></span></xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>

  <xsl:template match="CTIRelatedObjectSet">
    <div class="ctiRelatedObjects" data-object="{@ID}">
      <div class="ctiLabel"><xsl:value-of select="@LABEL"/></div>
      <xsl:for-each select="CTIRelatedObject">
        <div class="ctiRelatedObject">
          <a href="/{@ID}"><xsl:value-of select="@LABEL"/></a>
          <xsl:for-each select="CTIField[@ID != 'Name']">
            <div class="ctiField">
              <span class="ctiLabel"><xsl:value-of select="@LABEL"/></span>
              <xsl:text> </xsl:text>
              <span class="ctiValue"><xsl:value-of select="@VALUE"/></span>
            </div>
          </xsl:for-each>
        </div>
      </xsl:for-each>
    </div>
  </xsl:template>

  <xsl:template match="CTICallLog">
    <div class="ctiCallLog" data-line="{@LINE}">
      <div class="ctiLabel"><xsl:value-of select="@LABEL"/></div>
      <xsl:for-each select="CTIWho | CTIWhat">
        <a href="#" class="ctiLogObject">
          <xsl:if test="@SELECTED = 'true'"><xsl:attribute name="class">ctiLogObject selected</xsl:attribute></xsl:if>
          <xsl:attribute name="onclick">
            <xsl:call-template name="send">
              <xsl:with-param name="command">'SELECT_LOG_OBJECT?CALL_OBJECT_ID=<xsl:value-of select="../@CALL_OBJECT_ID"/>&amp;ID=<xsl:value-of select="@ID"/>'</xsl:with-param>
            </xsl:call-template>
          </xsl:attribute>
          <xsl:value-of select="@LABEL"/>
        </a>
      </xsl:for-each>
      <xsl:for-each select="CTIComments">
        <textarea class="ctiComments"><xsl:value-of select="@VALUE"/></textarea>
      </xsl:for-each>
    </div>
  </xsl:template>

  <xsl:template match="CTIPreviousCalls">
    <div class="ctiPreviousCalls"><xsl:apply-templates select="CTICallLog"/></div>
  </xsl:template>

  <xsl:template match="CTILogo">
    <xsl:if test="@IMAGE_URL">
      <div class="ctiLogo"><a href="{@LINK_URL}"><img src="{@IMAGE_URL}" alt="{@LINK_TEXT}"/></a></div>
    </xsl:if>
  </xsl:template>

  <!-- Anything else is left out. -->
  <xsl:template match="*"/>
</xsl:stylesheet>
