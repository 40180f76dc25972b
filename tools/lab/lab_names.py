"""The names and addresses of a lab, all made from its slot: the number of its /24 in 198.18.0.0/15.

Every name of slot s begins with "edclab" + s and a character that no digit follows into another slot's
names ("edclab1-", "edclab1h2" never belong to slot 12), so a lab finds and removes exactly its own.
Link names stay within the kernel's 15 characters.
"""

import ipaddress
import re

SLOTS = 512
BASE = ipaddress.ip_network("198.18.0.0/15")


def subnet(slot):
    return ipaddress.ip_network((int(BASE.network_address) + (slot << 8), 24))


def _address(slot, last):
    return str(subnet(slot).network_address + last)


def host_address(slot):
    return _address(slot, 1)


def device_address(slot, i):
    return _address(slot, 10 + i)


def pair_address(slot, i):
    """Device i's address on eth1, the link to its neighbour."""
    return _address(slot, 200 + i)


def device(i):
    return f"lab{i}"


def ns_prefix(slot):
    return f"edclab{slot}-"


def namespace(slot, i):
    return ns_prefix(slot) + device(i)


def bridge(slot):
    return f"edclab{slot}br"


def host_link(slot, i):
    """The machine's end of device i's eth0, a port of the bridge."""
    return f"edclab{slot}h{i}"


def device_link(slot, i):
    """Device i's end of that link before it moves into the namespace and becomes eth0."""
    return f"edclab{slot}d{i}"


def pair_link(slot, i):
    """Device i's eth1 before it moves."""
    return f"edclab{slot}p{i}"


def spare_link(slot, i):
    """The machine's end of eth1 of a device without a neighbour."""
    return f"edclab{slot}x{i}"


def is_lab_link(slot, name):
    return re.fullmatch(rf"edclab{slot}(br|[hdpx]\d+)", name) is not None
