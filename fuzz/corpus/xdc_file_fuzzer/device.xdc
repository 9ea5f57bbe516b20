<?xml version="1.0"?>
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0">
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="net0.xdc" fileCreator="Net Tool" fileCreationDate="2020-01-02" fileCreationTime="03:04:05" fileVersion="1">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1000" name="Device Type" objectType="7" dataType="0x0007" accessType="ro" defaultValue="0x00000000" actualValue="0x00000000"/>
				</CANopenObjectList>
			</ApplicationLayers>
			<NetworkManagement>
				<deviceCommissioning nodeID="1" nodeName="Gateway" actualBaudRate="500" networkNumber="1" networkName="Net0" CANopenManager="TRUE"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN device profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="device.xdd" fileCreator="Maker" fileCreationDate="2019-05-06" fileVersion="1">
			<DeviceIdentity>
				<vendorName>Maker</vendorName>
				<vendorID>0x8000001A</vendorID>
				<productName>ZUNA2 P</productName>
				<productID>00001234</productID>
				<version versionType="SW">0x2126</version>
				<version versionType="HW">0x0100</version>
				<version versionType="FW">9</version>
				<version>7</version>
				<version versionType="APPNB">0x0002</version>
				<version versionType="APPVER">0x0003</version>
				<orderNumber>302287</orderNumber>
			</DeviceIdentity>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="zuna2p.xdc" fileCreator="Maker" fileCreationDate="2021-06-07" fileCreationTime="08:09:10" fileModifiedBy="Tool" fileModificationDate="2022-11-12" fileModificationTime="13:14:15" fileVersion="300">
			<ApplicationLayers communicationEntityType="slave">
				<CANopenObjectList>
					<CANopenObject index="1000" name="Device Type" objectType="7" dataType="0x0007" accessType="ro" defaultValue="0x00020192" actualValue="0x00020192" objFlags="0x0002"/>
					<CANopenObject index="0x1018" name="Identity" objectType="9">
						<CANopenSubObject subIndex="00" name="Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="2"/>
						<CANopenSubObject subIndex="01" name="Vendor Id" objectType="7" dataType="0007" accessType="ro" defaultValue="0x0000001A" actualValue="0x0000001A"/>
					</CANopenObject>
					<CANopenObject index="2000" name="Gain" objectType="7" dataType="0x0008" accessType="RW" PDOmapping="RPDO" defaultValue="1.5" actualValue="2.25"/>
					<CANopenObject index="2001" name="Counter" objectType="7" dataType="0006" accessType="rw" PDOmapping="TPDO" defaultValue="100" actualValue=""/>
					<CANopenObject index="2002" name="Limit" objectType="7" dataType="0004" lowLimit="-10" highLimit="10" accessType="ro" PDOmapping="TPDO" actualValue="-3"/>
				</CANopenObjectList>
				<dummyUsage>
					<dummy entry="Dummy0004=1"/>
					<dummy entry="Other=1"/>
				</dummyUsage>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="125 Kbps"/>
						<supportedBaudRate/>
						<supportedBaudRate value="1000 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="True" dynamicChannels="0" granularity="8" bootUpSlave="true" nrOfTxPDO="4" nrOfRxPDO="65540" layerSettingServiceSlave="true"/>
				<CANopenMasterFeatures bootUpMaster="false"/>
				<deviceCommissioning nodeID="2" nodeName="ZUNA2 P" actualBaudRate="1000" networkNumber="0" networkName="Main" CANopenManager="true"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>can comm net profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="net1.xdc" fileCreator="Net Tool" fileCreationDate="2020-03-04" fileVersion="3">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1017" name="Producer Heartbeat Time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" actualValue="0"/>
				</CANopenObjectList>
			</ApplicationLayers>
			<NetworkManagement>
				<deviceCommissioning nodeID="9" nodeName="Gateway" actualBaudRate="250" networkNumber="2" networkName="Net1" CANopenManager="FALSE"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>
