#!/usr/bin/python3
"""A stand-in for the desktop's disk service (UDisks2) on a private bus, for tests.

  fake-udisks2.py DEVICE=IMAGE... [--refuse DEVICE...]

It starts a private bus of its own (dbus-daemon), prints "address ADDRESS", and serves there
until its standard input ends (the test that started it has finished, or died), then stops the
bus.

It answers Manager.ResolveDevice for the DEVICE nodes it is given and Block.OpenDevice on their
objects by opening IMAGE in the asked mode and handing the descriptor over, as the real service
hands over the device's. A refused DEVICE answers OpenDevice with the error the real service
gives when the desktop's policy says no. Every OpenDevice call is printed on stdout
("open DEVICE MODE"), and "ready" once the name is owned.
"""
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.UDisks2"
MANAGER = "org.freedesktop.UDisks2.Manager"
BLOCK = "org.freedesktop.UDisks2.Block"
ROOT = "/org/freedesktop/UDisks2"


class NotAuthorized(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"


class Block(dbus.service.Object):
    def __init__(self, bus, path, device, image, refuse):
        super().__init__(bus, path)
        self.device, self.image, self.refuse = device, image, refuse

    @dbus.service.method(BLOCK, in_signature="sa{sv}", out_signature="h")
    def OpenDevice(self, mode, options):
        print(f"open {self.device} {mode}", flush=True)
        if self.refuse:
            raise NotAuthorized("Not authorized to perform operation")
        flags = {"r": os.O_RDONLY, "w": os.O_WRONLY, "rw": os.O_RDWR}[str(mode)]
        fd = os.open(self.image, flags | os.O_CLOEXEC)
        try:
            return dbus.types.UnixFd(fd)
        finally:
            os.close(fd)


class Manager(dbus.service.Object):
    def __init__(self, bus, objects):
        super().__init__(bus, ROOT + "/Manager")
        self.objects = objects

    @dbus.service.method(MANAGER, in_signature="a{sv}a{sv}", out_signature="ao")
    def ResolveDevice(self, devspec, options):
        path = str(devspec.get("path", ""))
        return dbus.Array([self.objects[path]] if path in self.objects else [], signature="o")


def main(argv):
    rest = argv[1:]
    refused = set(rest[rest.index("--refuse") + 1:]) if "--refuse" in rest else set()
    pairs = [a.split("=", 1) for a in (rest[: rest.index("--refuse")] if "--refuse" in rest else rest)]
    bus_daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        address = bus_daemon.stdout.readline().strip()
        print(f"address {address}", flush=True)
        dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
        bus = dbus.bus.BusConnection(address)
        objects, keep = {}, []
        for n, (device, image) in enumerate(pairs + [[d, "/dev/null"] for d in refused]):
            path = f"{ROOT}/block_devices/fake{n}"
            objects[device] = path
            keep.append(Block(bus, path, device, image, device in refused))
        keep.append(Manager(bus, objects))
        name = dbus.service.BusName(SERVICE, bus)
        loop = GLib.MainLoop()
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR,
                          lambda *_: loop.quit() if not os.read(sys.stdin.fileno(), 4096) else True)
        print("ready", flush=True)
        loop.run()
        del name
    finally:
        bus_daemon.terminate()
        bus_daemon.wait()


if __name__ == "__main__":
    main(sys.argv)
