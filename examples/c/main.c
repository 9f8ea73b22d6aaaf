/* A minimal host of the Tarvik-Int library: opens the board, prints the library and driver
 * versions, the temperature and the MAC address, and closes it again. */
#include <stdio.h>
#include <tarvik_int.h>

/* Every failure leaves two texts in the library; a host shows both. */
static int report_failure(const char* call, WD_STATUS status) {
  char errorText[WD_MESSAGE_SIZE];
  char infoText[WD_MESSAGE_SIZE];
  WD_GetErrorInfoMsg(errorText, infoText);
  fprintf(stderr, "%s failed with status %d: %s %s\n", call, (int)status, errorText, infoText);
  return 1;
}

int main(void) {
  uint32_t version = 0;
  WD_GetDllVersion(&version);
  printf("library version 0x%08X\n", (unsigned)version);

  WD_HANDLE board = NULL;
  WD_STATUS status = WD_Open(&board);
  if (status != WD_OK) {
    int failed = report_failure("WD_Open", status);
    /* After status 6 the bridge is open with the handle handed out: close it. */
    if (status == WD_ERR_COMM_INIT) WD_Close(board);
    return failed;
  }
  char errorText[WD_MESSAGE_SIZE];
  char infoText[WD_MESSAGE_SIZE];
  WD_GetErrorInfoMsg(errorText, infoText);
  printf("%s\n", infoText);

  int result = 0;
  int32_t temperature = 0;
  int32_t tickle = 0;
  int32_t extra = 0;
  uint8_t mac[6];
  if ((status = WD_GetTempTickle(board, &temperature, &tickle, &extra)) != WD_OK) {
    result = report_failure("WD_GetTempTickle", status);
  } else if ((status = WD_GetMacAddress(board, mac)) != WD_OK) {
    result = report_failure("WD_GetMacAddress", status);
  } else {
    printf("temperature %d, tickle %d\n", (int)temperature, (int)tickle);
    printf("MAC address %02x:%02x:%02x:%02x:%02x:%02x\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  }
  if ((status = WD_Close(board)) != WD_OK && result == 0) result = report_failure("WD_Close", status);
  return result;
}
