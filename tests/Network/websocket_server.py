#!/usr/bin/env python3
"""A WebSocket server on 127.0.0.1 for the engine's network tests.

Prints "PORT <n>" once it listens on a port the system picked (or
"MISSING python3-websockets" and exits), and runs until its standard
input closes. It echoes every message; a binary message is first
described in text ("binary 01 00 00 00"). Texts it acts on:
  bye     says "bye", then closes with code 1000
  ping    pings, and says "pinged" once the pong is in
  path    says the path of the upgrade request
  ended   says "ended" and the close codes of the connections that have
          ended, once no other connection is open (waits at most 2 s)
"""
import asyncio
import sys

try:
    import websockets
except ImportError:
    print("MISSING python3-websockets", flush=True)
    sys.exit(3)

active = set()
ended = []


async def handle(ws, path=None):
    active.add(ws)
    try:
        async for message in ws:
            if isinstance(message, bytes):
                await ws.send("binary " + message.hex(" "))
                await ws.send(message)
            elif message == "bye":
                await ws.send("bye")
                await ws.close(1000, "bye")
            elif message == "ping":
                pong = await ws.ping(b"hi")
                await asyncio.wait_for(pong, 5)
                await ws.send("pinged")
            elif message == "path":
                await ws.send(ws.path)
            elif message == "ended":
                for _ in range(100):
                    if len(active) == 1:
                        break
                    await asyncio.sleep(0.02)
                await ws.send(" ".join(["ended"] + [str(code) for code in ended]))
            else:
                await ws.send(message)
    except websockets.ConnectionClosed:
        pass
    finally:
        active.discard(ws)
        ended.append(ws.close_code)


async def main():
    async with websockets.serve(handle, "127.0.0.1", 0, max_size=None, ping_interval=None) as server:
        print("PORT", server.sockets[0].getsockname()[1], flush=True)
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


asyncio.run(main())
