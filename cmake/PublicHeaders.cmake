# The public headers of libCorehall: what the plug-ins, the companion app and
# any other program may include. They are staged into the build tree and
# installed under include/Corehall at these same relative paths, so include
# spellings do not change. Every function they declare is exported from
# libCorehall.so or defined inline; everything else under engine/ and shell/
# is internal.
set(COREHALL_PUBLIC_HEADERS
  engine/core/Zv_AmbiAnalysis.h
  engine/core/Zv_AmbiBinauralRenderer.h
  engine/core/Zv_AmbiConverter.h
  engine/core/Zv_AmbiDecoder.h
  engine/core/Zv_AmbiFocus.h
  engine/core/Zv_AmbiMeter.h
  engine/core/Zv_AmbiRotator.h
  engine/core/Zv_AmbiTransformation.h
  engine/core/Zv_AmbisonicsFormat.h
  engine/core/Zv_AnalysisType.h
  engine/core/Zv_AudioBufferList.h
  engine/core/Zv_CrossFader.h
  engine/core/Zv_Exceptions.h
  engine/core/Zv_Export.h
  engine/core/Zv_FloatBuffer.h
  engine/core/Zv_Icosahedron.h
  engine/core/Zv_SilenceThreshold.h
  engine/core/Zv_SpeakerConfiguration.h
  engine/core/Zv_SpeakerConfigurator.h
  engine/core/Zv_SpeakerLayouts.h
  engine/core/Zv_Types.h
  engine/core/Zv_VmDSP.h
  engine/spatial/ZEV_Core.h
  engine/spatial/ZEV_CoreError.h
  engine/spatial/Zv_AttenMode.h
  engine/spatial/Zv_AudioListener.h
  engine/spatial/Zv_Channel.h
  engine/spatial/Zv_DirectionalFilterParams.h
  engine/spatial/Zv_Panner.h
  engine/spatial/Zv_PannerType.h
  engine/spatial/Zv_Physics.h
  engine/spatial/Zv_RoomProperties.h
  engine/spatial/Zv_SharedData.h
  engine/spatial/Zv_Spatialiser.h
  engine/spatial/Zv_SpeakerArray.h
  engine/spatial/Zv_VbapPanner.h
  shell/ListenerOrientation.h
  shell/MPMCQ.h
  shell/OscOrientationTarget.h
  shell/OscReceiveThread.h
  shell/OscSource.h
  shell/OscSubscriber.h
  shell/PluginShellClient.h
  shell/SPSCQ.h
  shell/SeqLock.h
  shell/Static.h
  shell/SuiteVersion.h
  shell/TStaticContainerPolicy.h
  shell/UIClient.h
  shell/UIMessage.h
  shell/UIServer.h
  shell/UserFolders.h
  shell/ZEV_HeadlockData.h
  shell/ZEV_PluginShell.h
)
