# The grey firmware build under test: the firmware test programs built again from their own sources
# over the grey variants of the core, widgets, runtime and System, their cases named "Grey.<case>".
# A case that holds for the colour build only skips itself in the grey one (KESTRO_FIRMWARE_GREY).

# The absolute sources of a target, less the files named in the rest of the arguments.
function(kestro_sources_of target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(result "")
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    if(NOT name IN_LIST ARGN)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND result ${path})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

kestro_sources_of(kestro_fw_testhost host_sources)
add_library(kestro_fw_testhost_grey STATIC ${host_sources})
target_include_directories(kestro_fw_testhost_grey PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(kestro_fw_testhost_grey PRIVATE ${KESTRO_WARNINGS})
target_link_libraries(kestro_fw_testhost_grey PUBLIC kestro_fwcore_grey kestro_platform)

# kestro_grey_test(<colour test program> LIBS ... [EXCLUDE source names ...] [GREY_SOURCES files ...]
#                  [COLOUR_ONLY cases ...])
# GREY_SOURCES are test sources of the grey build alone (its own widgets and looks).
# COLOUR_ONLY names the cases (Suite.Case, or Suite.* for a whole suite) whose expectations are the
# colour build's own; the rest are build-neutral and run over the grey libraries.
function(kestro_grey_test colour)
  cmake_parse_arguments(A "" "" "LIBS;EXCLUDE;GREY_SOURCES;COLOUR_ONLY" ${ARGN})
  kestro_sources_of(${colour} sources ${A_EXCLUDE})
  foreach(source IN LISTS A_GREY_SOURCES)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${path})
  endforeach()
  set(filter "*")
  if(A_COLOUR_ONLY)
    list(JOIN A_COLOUR_ONLY ":" colour_only)
    set(filter "*-${colour_only}")
  endif()
  kestro_test(${colour}_grey SOURCES ${sources} LIBS ${A_LIBS} kestro_fw_testhost_grey PREFIX Grey. FILTER ${filter})
endfunction()

# The colour palette, the colour memory size and the colour event kinds.
kestro_grey_test(firmware_tests LIBS kestro_fwcore_grey COLOUR_ONLY
  FirmwareServices.DevicePaletteAndDefaultColours FirmwareServices.MemorySizeComesFromUniversalSize
  FirmwareServices.FillsClipToTheTargetAndRefreshTheLcd FirmwareServices.OffScreenDrawingReachesTheLcdOnlyWhenCopied
  FirmwareServices.TextIsDrawnInOneColourAndClipped FirmwareEvents.KindsOfTheColourBuild
  FirmwareHardware.SetupBlockAndMemorySizeGoThroughTheSettings FirmwareHardware.DrawingGoesToTheTargetWithItsOrigin
  # The grey core reads its fonts, code-database path and setup block from its own files, has a fixed
  # build date and its own built-in images (tests/emugrey covers them).
  FirmwareServices.CodeDatabaseLocationAndSetupBlock FirmwareServices.FontsAreCountedAndMadeFromTheirSettings
  FirmwareHardware.TheBuildDateIsReadFromTheCompilersTexts FirmwareHardware.ImagesFontsAndSoundsThroughTheirClasses
  FirmwareRomStore.TheBuiltInStoreHoldsEveryImageOfTheManifestAtItsSize)
# The brand rows are drawn by the colour code database's rows (kestro_codedb_rows); the frames,
# crosses and boxes are checked in colour palette indexes.
kestro_grey_test(widgets_tests LIBS kestro_fwwidgets_grey kestro_greyui EXCLUDE brand_rows_test.cpp
  GREY_SOURCES widgets/grey_widgets_test.cpp widgets/grey_status_area_test.cpp COLOUR_ONLY
  WidgetFrames.EdgesAreDrawnOnlyInsideTheRepaintRectangle WidgetFrames.EdgesOfTheFillColourAreNotDrawn
  WidgetFrames.SelectionVisibilityFreezesTheFace WidgetFrames.SettersRepaintOnlyWhatTheShownFaceShows
  WidgetFrames.FramedButtonFaceIsCutFromTheBuiltInImage WidgetFrames.FramedButtonFaceIsCentredVertically
  WidgetFrames.FramedButtonWithoutItsImageDrawsTheStateFaceAndSaysSo
  WidgetFrames.CrossMarkCoversTheTextOrTheMiddleOfTheImage
  WidgetFrames.PlainPanelIsWhiteAndHandsItsPartsToTheReleaseRoutines WidgetCross.*
  WidgetKeyboard.PlainFieldSizesItsBox
  # Colour built-in images and fonts the grey store does not hold.
  WidgetFrames.FramedButtonDrawsItsOwnImageAndFrameImage WidgetFrames.TextButtonDrawsItsLabelsInFontThree
  WidgetScrollList.ArrowsOnTheRightOfTheWizardList WidgetSpinner.ZeroTextReplacesNumberAndUnit
  # The grey spinner names weekdays only (grey_widgets_test.cpp has its grey cases).
  WidgetSpinner.NamedValuesUseTheCallbackOrWeekdays
  # The grey list fills every row afresh at each scroll.
  WidgetScrollList.ItemsThatStayInViewAreMovedNotMadeAgain)
# The runtime cases build their images with ImageBuilder in the build's own layout; these expect
# colour bytes, offsets or behaviour: hex dumps and offsets of colour records, the colour golden
# details, the busy text and alias update on every validation, the colour clean-up window's progress.
kestro_grey_test(runtime_tests LIBS kestro_fwruntime_grey kestro_codedb kestro_codedb_gen COLOUR_ONLY
  StoreImage.AcceptsAFreshImage StoreImage.ByteChangedOutsideAnEditFailsTheNextValidation
  StoreImage.AcceptedImageChecks StoreImage.MemoryIsKeptUntilAFileLoadIsRequested
  StoreImage.RevertBringsBackTheFirstImage StoreImage.RevertCopyIsReplacedOnlyByAFreshLoadThatAsksForIt
  StoreImage.SaveWritesAFileThatLoadsAgain StoreImage.SaveWritesNothingForAPairThatDoesNotMatch
  StoreImage.SaveRefusesAFileThisUserMayNotWrite StoreImage.LowMemoryBelow2560FreeBytes StoreImage.TooLargeFileIsNotRead
  StoreImage.AccessIsBoundedByTheMemory Records.PanelWidgets Records.Devices Device.KeysAndLabels
  GoldenRich.* GoldenEmpty.* Table/StoreErrors.* Table/DamagedRecords.* Table/Activity.*
  Table/CorruptStructures.* Edits.FieldSettersWriteReferencesAndNewTexts
  CleanUp.ImageWithoutGarbageOverTwoWindowsStaysAsItIs)
# These load colour configuration files or press the colour build's keys.
kestro_grey_test(system_tests LIBS kestro_fwsystem_grey COLOUR_ONLY
  SystemStartUp.ValidSettingsShowTheSplashAndThenTheFirstView
  SystemStartUp.WithoutSettingsTheCalibrationComesBeforeTheLoad SystemStartUp.TheStoreDecidesTheErrorScreen
  SystemErrorScreens.* SystemRevert.* SystemReload.* SystemExit.AChangedConfigurationIsSavedOnlyWhenTheUserSaysYes
  SystemExit.AFailedSaveIsToldAndAskedAgain
  SystemExit.AnEditOnTheRemoteMarksTheImageAndIsSavedAtYes
  # The grey build starts from its own profile file (fonts) and time-outs: its System is its own.
  SystemStartUp.ALoadErrorStaysOnItsScreen SystemLights.* SystemMouseMode.CancelStaysOutOfMouseMode
  SystemDispatch.APartialAnimationLetsKeysThrough
  SystemLights.TheBacklightKeyKeepsBothLightsOnWhileHeld SystemLights.AVolumeKeyLeavesADarkLcdDarkButThePenWakesIt
  SystemIdleReset.* SystemKeySequence.* SystemMouseMode.TheBoxEntersMouseModeAndTheBacklightKeyLeavesIt
  SystemDispatch.ASoftKeyReceiverGetsKeysZeroAndOne SystemDispatch.LearnResultsAlarmsAndTheBatteryGoToTheController
  SystemDispatch.ATapDuringTheSplashShowsTheFirstViewAtOnce
  # The grey alarm icon, busy box and version texts are placed and worded differently.
  SystemIndicators.TheAlarmIconAndTheBusyBox SystemIndicators.VersionStringsCarryTheBuildDate)
# The grey System's own cases (start-up pictures, three time-outs, side-key sequence, texts).
# and its falling-blocks game.
target_sources(system_tests_grey PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/system/grey_system_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/system/grey_blocks_test.cpp)
target_link_libraries(system_tests_grey PRIVATE kestro_fwgames_grey)
