// The list of module resets that ResetFirmpushState runs after closing the
// system resources. It is one table in one file, not registration by static
// objects, so a static library's linker cannot leave an entry out. The order
// is the order of the run: the board records before the handlers that point
// into them, the options before the board access that reads them.
#include "fp_board.h"
#include "fp_boardio.h"
#include "fp_busset.h"
#include "fp_config.h"
#include "fp_corvel.h"
#include "fp_mailbox.h"
#include "fp_mc.h"
#include "fp_options.h"
#include "fp_passes.h"
#include "fp_product.h"
#include "fp_publish.h"
#include "fp_qlx.h"
#include "fp_resets.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "fp_util.h"
#include "gpio.h"

const ModuleReset kModuleResets[] = {
    {"board/registry: board records", InitializeBoardRecords},
    {"board/fileblock: file blocks", InitializeFileBlocks},
    {"board/lists: board lists", ResetBoardLists},
    {"util/debugflags: debug flags", ResetDebugFlags},
    {"config/handler_state: handler state", ResetHandlerState},
    {"config/frontend: grammar front end", ResetFrontEnd},
    {"config/writer_sections: configuration writers", ResetWriterState},
    {"board/switches: option switches and time values", ResetOptionSwitches},
    {"settings/global: QLX segment", ResetQlxSegment},
    {"boardio/qlx_window: QLX settings", QLX_ReInitializeAllSettings},
    {"boardio/corvelcard: CorvelCard state", ResetCorvelState},
    {"boardio/sram: SRAM pointers", ResetSramState},
    {"boardio/reset: reset counts", ResetMailboxState},
    {"boardio/overlap: overlap state", ResetOverlapState},
    {"boardio/ccm_link: CCM interrupt on acknowledge", ResetClearCCMInterruptOnAck},
    {"product/technology: technology records", ResetTechRecords},
    {"busset/bootcmd: boot-loader debug level", ResetBusSettings},
    {"boardio/microchannel: Micro Channel state", ResetMicroChannelState},
    {"drvfiles/config_files: driver file state", ResetDriverFileState},
    {"param/param_files: parameter files", ResetParamFiles},
    {"publish/board_ids: board file state", ResetBoardFileState},
    {"passes/engine: pass state", ResetPassState},
    {"gpio/gpio: port driver", gpio_closedriver},
    {"util/logger: log-only switch", [] { LogOnly = 0; }},
    {nullptr, nullptr},
};
