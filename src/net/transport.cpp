/*
 * Encodes a message and lets its type choose the channel it travels on.
 */
#include "net/transport.h"

void SendMessage(TNetTransport& transport, const TNetMessage& message)
{
    const std::vector<uint8_t> bytes = EncodePacket(message);
    transport.Send(IsReliable(TypeOf(message)) ? TNetChannel::Reliable : TNetChannel::Keys, bytes);
}
